// The #include lines of a source file, as written: conditional blocks are read too, since
// every target's includes count.
#pragma once

#include <string>
#include <vector>

namespace layers {

struct IncludeLine {
  int nLine;
  std::string strName;  // between the quotes or the angle brackets
  bool bQuoted;
};

// Every "#include" directive of strText (blanks allowed around '#'); an include of a macro
// names nothing and is left out.
std::vector<IncludeLine> ReadIncludeLines(const std::string& strText);

}  // namespace layers
