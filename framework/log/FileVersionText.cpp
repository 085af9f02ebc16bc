#include "framework/log/FileVersion.h"

namespace mosfact {

std::string VersionText(const FileVersion& version) {
  std::string strText = std::to_string(version.nMajor) + "." + std::to_string(version.nMinor) + "." +
                        std::to_string(version.nPatch);
  if (version.nBuild != 0) strText += "." + std::to_string(version.nBuild);
  return strText;
}

}  // namespace mosfact
