#include "layers/LayerTable.h"

#include <sstream>

namespace layers {
namespace {

const char kHeading[] = "## Layers";

std::string TrimRight(std::string strText) {
  while (!strText.empty() && (strText.back() == ' ' || strText.back() == '\t' || strText.back() == '\r'))
    strText.pop_back();
  return strText;
}

// The cells between the bars of a table row.
std::vector<std::string> Cells(const std::string& strRow) {
  std::vector<std::string> lstCells;
  std::string strCell;
  for (size_t i = 1; i < strRow.size(); ++i) {
    if (strRow[i] == '|') {
      lstCells.push_back(strCell);
      strCell.clear();
    } else {
      strCell += strRow[i];
    }
  }
  return lstCells;
}

bool IsSeparatorRow(const std::vector<std::string>& lstCells) {
  for (const std::string& strCell : lstCells)
    if (strCell.find_first_not_of(" -:") != std::string::npos) return false;
  return true;
}

// The texts in backquotes of a cell; false when anything but commas and blanks stands outside
// them, so that a word meant as a rule is never silently ignored.
bool ReadEntries(const std::string& strCell, std::vector<std::string>& lstEntries) {
  size_t i = 0;
  while (i < strCell.size()) {
    const char ch = strCell[i];
    if (ch == ' ' || ch == '\t' || ch == ',') {
      ++i;
      continue;
    }
    const size_t nEnd = strCell.find('`', i + 1);
    if (ch != '`' || nEnd == std::string::npos || nEnd == i + 1) return false;
    lstEntries.push_back(strCell.substr(i + 1, nEnd - i - 1));
    i = nEnd + 1;
  }
  return !lstEntries.empty();
}

// A path from the top of the tree, in the form includes are written.
bool IsTreePath(const std::string& strPath) {
  return !strPath.empty() && strPath[0] != '/' && strPath.find('\\') == std::string::npos &&
         strPath.find("..") == std::string::npos;
}

std::string RowError(int nLine, const std::string& strWhat) {
  return "line " + std::to_string(nLine) + ": " + strWhat;
}

// One row: its folders (each its own rule) and what they may include.
bool ReadRow(const std::string& strRow, int nLine, LayerTable& table, std::string& strError) {
  const std::vector<std::string> lstCells = Cells(strRow);
  std::vector<std::string> lstFolders, lstAllowed;
  if (lstCells.size() < 2 || !ReadEntries(lstCells[0], lstFolders) || !ReadEntries(lstCells[1], lstAllowed)) {
    strError = RowError(nLine, "a row names its folders and what they may include, each in backquotes");
    return false;
  }
  for (const std::string& strFolder : lstFolders) {
    if (!IsTreePath(strFolder) || strFolder.back() != '/') {
      strError = RowError(nLine, "\"" + strFolder + "\" is not a folder of the tree ending in /");
      return false;
    }
  }
  for (const std::string& strEntry : lstAllowed) {
    if (strEntry == "*" ? lstAllowed.size() != 1 : !IsTreePath(strEntry)) {
      strError = RowError(nLine, "\"" + strEntry + "\" is neither a path of the tree nor * alone");
      return false;
    }
  }
  for (const std::string& strFolder : lstFolders) table.lstRules.push_back({strFolder, lstAllowed, nLine});
  return true;
}

}  // namespace

const LayerRule* LayerTable::RuleFor(const std::string& strPath) const {
  const LayerRule* pBest = nullptr;
  for (const LayerRule& rule : lstRules) {
    if (strPath.compare(0, rule.strFolder.size(), rule.strFolder) == 0 &&
        (!pBest || rule.strFolder.size() > pBest->strFolder.size()))
      pBest = &rule;
  }
  return pBest;
}

bool IsUnchecked(const LayerRule& rule) { return rule.lstAllowed.size() == 1 && rule.lstAllowed[0] == "*"; }

bool Allows(const LayerRule& rule, const std::string& strPath) {
  for (const std::string& strEntry : rule.lstAllowed) {
    if (strEntry == "*" || strEntry == strPath) return true;
    if (strEntry.back() == '/' && strPath.compare(0, strEntry.size(), strEntry) == 0) return true;
  }
  return false;
}

std::string AllowedText(const LayerRule& rule) {
  std::string strText;
  for (const std::string& strEntry : rule.lstAllowed) strText += (strText.empty() ? "" : ", ") + strEntry;
  return strText;
}

bool ParseLayerTable(const std::string& strDocument, LayerTable& table, std::string& strError) {
  std::istringstream in(strDocument);
  std::string strLine;
  int nLine = 0;
  bool bInSection = false;
  int nTableRows = 0;  // rows read so far, the heading row and the separator included
  while (std::getline(in, strLine)) {
    ++nLine;
    strLine = TrimRight(strLine);
    if (!bInSection) {
      bInSection = strLine == kHeading;
      continue;
    }
    if (strLine.compare(0, 3, "## ") == 0) break;
    if (strLine.empty() || strLine[0] != '|') {
      if (nTableRows > 0) break;  // the section's first table ends here
      continue;
    }
    ++nTableRows;
    if (nTableRows == 2 && !IsSeparatorRow(Cells(strLine))) {
      strError = RowError(nLine, "the table's second row is not its separator");
      return false;
    }
    if (nTableRows > 2 && !ReadRow(strLine, nLine, table, strError)) return false;
  }
  if (!bInSection) {
    strError = "no section \"## Layers\"";
    return false;
  }
  if (table.lstRules.empty()) {
    strError = "no table of layers under \"## Layers\"";
    return false;
  }
  return true;
}

}  // namespace layers
