#include "layers/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "layers/IncludeLines.h"
#include "layers/LayerTable.h"

namespace fs = std::filesystem;

namespace layers {
namespace {

const char kDocument[] = "ARCHITECTURE.md";

bool ReadText(const fs::path& file, std::string& strText) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  strText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool IsSource(const fs::path& file) {
  static const char* const kSuffixes[] = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".rc", ".rc.in"};
  const std::string strName = file.filename().string();
  for (const char* lpszSuffix : kSuffixes) {
    const std::string strSuffix = lpszSuffix;
    if (strName.size() > strSuffix.size() &&
        strName.compare(strName.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0)
      return true;
  }
  return false;
}

std::string TreePath(const fs::path& root, const fs::path& file) {
  return file.lexically_relative(root).generic_string();
}

// Every source file of the tree, sorted; hidden folders and build trees left out.
std::vector<std::string> SourcesOf(const fs::path& root) {
  std::vector<std::string> lstSources;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const fs::path& path = it->path();
    if (it->is_directory()) {
      if (path.filename().string()[0] == '.' || fs::exists(path / "CMakeCache.txt"))
        it.disable_recursion_pending();
    } else if (it->is_regular_file() && IsSource(path)) {
      lstSources.push_back(TreePath(root, path));
    }
  }
  std::sort(lstSources.begin(), lstSources.end());
  return lstSources;
}

// The tree path an include names: from the top of the tree, or from include/ as the compilers'
// include path has it; empty when neither holds such a file.
std::string Resolve(const fs::path& root, const std::string& strName) {
  for (const std::string strBase : {"", "include/"}) {
    std::string strPath = fs::path(strBase + strName).lexically_normal().generic_string();
    if (strPath.compare(0, 2, "..") != 0 && fs::is_regular_file(root / strPath)) return strPath;
  }
  return std::string();
}

// "ARCHITECTURE.md:12", the place of the rule's row.
std::string RowOf(const LayerRule& rule) { return std::string(kDocument) + ":" + std::to_string(rule.nLine); }

// The table's own faults: rows naming nothing, a folder twice, an entry that lies in no row
// below the one that allows it.
void CheckTable(const fs::path& root, const LayerTable& table, std::vector<std::string>& lstFaults) {
  std::set<std::string> folders;
  for (const LayerRule& rule : table.lstRules) {
    const std::string strRow = RowOf(rule) + ": ";
    if (!folders.insert(rule.strFolder).second)
      lstFaults.push_back(strRow + rule.strFolder + " has a row already");
    if (!fs::is_directory(root / rule.strFolder)) lstFaults.push_back(strRow + "no folder " + rule.strFolder);
    if (IsUnchecked(rule)) continue;
    for (const std::string& strEntry : rule.lstAllowed) {
      const LayerRule* pOwner = table.RuleFor(strEntry);
      if (!fs::exists(root / strEntry)) {
        lstFaults.push_back(strRow + "no file or folder " + strEntry);
      } else if (strEntry.compare(0, rule.strFolder.size(), rule.strFolder) == 0) {
        continue;  // the row's own folder
      } else if (!pOwner || IsUnchecked(*pOwner)) {
        lstFaults.push_back(strRow + strEntry + " lies in no checked row");
      } else if (pOwner >= &rule) {
        lstFaults.push_back(strRow + rule.strFolder + " may include " + strEntry + ", which lies in " +
                            pOwner->strFolder + ", a row at or after its own: the rows go bottom-up");
      }
    }
  }
}

void CheckFile(const fs::path& root, const std::string& strPath, const LayerRule& rule,
               std::vector<std::string>& lstFaults) {
  std::string strText;
  if (!ReadText(root / strPath, strText)) {
    lstFaults.push_back(strPath + ": cannot be read");
    return;
  }
  for (const IncludeLine& include : ReadIncludeLines(strText)) {
    const std::string strAt = strPath + ":" + std::to_string(include.nLine) + ": ";
    const std::string strTarget = Resolve(root, include.strName);
    if (strTarget.empty()) {
      // An angle include outside the tree is a system or third-party header.
      if (include.bQuoted)
        lstFaults.push_back(strAt + "\"" + include.strName +
                            "\" names no file from the top of the tree or from include/");
    } else if (!Allows(rule, strTarget)) {
      lstFaults.push_back(strAt + "includes " + strTarget + ", which " + rule.strFolder + " may not: " +
                          rule.strFolder + " may include " + AllowedText(rule) + " (" + RowOf(rule) + ")");
    }
  }
}

}  // namespace

std::vector<std::string> CheckLayers(const fs::path& root) {
  std::vector<std::string> lstFaults;
  std::string strDocument, strError;
  LayerTable table;
  if (!ReadText(root / kDocument, strDocument))
    return {std::string("no ") + kDocument + " at the top of the tree"};
  if (!ParseLayerTable(strDocument, table, strError)) return {std::string(kDocument) + ": " + strError};
  CheckTable(root, table, lstFaults);
  std::set<std::string> unheld;  // folders reported once, not once per file
  for (const std::string& strPath : SourcesOf(root)) {
    const LayerRule* pRule = table.RuleFor(strPath);
    if (!pRule) {
      const std::string strFolder = strPath.substr(0, strPath.rfind('/') + 1);
      if (unheld.insert(strFolder).second)
        lstFaults.push_back(strPath + ": no row of the layer table holds " +
                            (strFolder.empty() ? std::string("the top of the tree") : strFolder));
    } else if (!IsUnchecked(*pRule)) {
      CheckFile(root, strPath, *pRule, lstFaults);
    }
  }
  return lstFaults;
}

}  // namespace layers
