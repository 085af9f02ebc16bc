// The layer table: for each folder of the tree, what its files may include. It is the table
// under "## Layers" in ARCHITECTURE.md, read from the document itself, so that the document and
// the check cannot disagree. A file is held to the row of the longest folder that holds it.
#pragma once

#include <string>
#include <vector>

namespace layers {

struct LayerRule {
  std::string strFolder;  // "wire/": every path of the tree that begins with it
  // Folders ("runtime/", everything under it) and single files ("runtime/IniChain.h");
  // "*" alone: the folder is not checked.
  std::vector<std::string> lstAllowed;
  int nLine;  // of the row in the document
};

// The rows in the document's order, which is bottom-up.
struct LayerTable {
  std::vector<LayerRule> lstRules;

  // The row of the longest folder holding strPath ("wire/ReplyParser.cpp"); null when none does.
  const LayerRule* RuleFor(const std::string& strPath) const;
};

bool IsUnchecked(const LayerRule& rule);
// Whether the rule lets its files include the tree path strPath.
bool Allows(const LayerRule& rule, const std::string& strPath);
// "low/, include/", as the document writes the entries.
std::string AllowedText(const LayerRule& rule);

// Reads the table of the section "## Layers" of strDocument: a Markdown table whose first two
// columns hold the folders of the row and what they may include, each entry in backquotes.
// False, with the reason in strError, when the section or its table is missing or a row does
// not read as such.
bool ParseLayerTable(const std::string& strDocument, LayerTable& table, std::string& strError);

}  // namespace layers
