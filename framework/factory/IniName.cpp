#include "framework/factory/IniName.h"

namespace mosfact {
namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1A'; }

}  // namespace

TFoldedName FoldedIniName(const std::string& strName) {
  if (strName.empty()) return TFoldedName();
  const int nBytes = static_cast<int>(strName.size());
  const int nUnits = MultiByteToWideChar(CP_ACP, 0, strName.data(), nBytes, nullptr, 0);
  if (nUnits <= 0) return TFoldedName();
  TFoldedName strFolded(static_cast<size_t>(nUnits), 0);
  MultiByteToWideChar(CP_ACP, 0, strName.data(), nBytes, &strFolded[0], nUnits);
  for (WCHAR& c : strFolded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c + ('a' - 'A'));
  }
  return strFolded;
}

std::string TrimmedIniName(const std::string& strName) {
  size_t nBegin = 0, nEnd = strName.size();
  while (nBegin < nEnd && IsBlank(strName[nBegin])) ++nBegin;
  while (nEnd > nBegin && IsBlank(strName[nEnd - 1])) --nEnd;
  return strName.substr(nBegin, nEnd - nBegin);
}

}  // namespace mosfact
