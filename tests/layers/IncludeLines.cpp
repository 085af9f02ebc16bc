#include "layers/IncludeLines.h"

#include <sstream>

namespace layers {
namespace {

size_t SkipBlanks(const std::string& strLine, size_t i) {
  while (i < strLine.size() && (strLine[i] == ' ' || strLine[i] == '\t')) ++i;
  return i;
}

// The include of one line; false when the line is no include of a file name.
bool ReadDirective(const std::string& strLine, int nLine, IncludeLine& include) {
  size_t i = SkipBlanks(strLine, 0);
  if (i >= strLine.size() || strLine[i] != '#') return false;
  i = SkipBlanks(strLine, i + 1);
  static const std::string kInclude = "include";
  if (strLine.compare(i, kInclude.size(), kInclude) != 0) return false;
  i = SkipBlanks(strLine, i + kInclude.size());
  if (i >= strLine.size() || (strLine[i] != '"' && strLine[i] != '<')) return false;
  const char chClose = strLine[i] == '"' ? '"' : '>';
  const size_t nEnd = strLine.find(chClose, i + 1);
  if (nEnd == std::string::npos) return false;
  include = IncludeLine{nLine, strLine.substr(i + 1, nEnd - i - 1), chClose == '"'};
  return true;
}

}  // namespace

std::vector<IncludeLine> ReadIncludeLines(const std::string& strText) {
  std::vector<IncludeLine> lstIncludes;
  std::istringstream in(strText);
  std::string strLine;
  int nLine = 0;
  IncludeLine include;
  while (std::getline(in, strLine)) {
    ++nLine;
    if (ReadDirective(strLine, nLine, include)) lstIncludes.push_back(include);
  }
  return lstIncludes;
}

}  // namespace layers
