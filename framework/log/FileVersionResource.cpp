// ReadFileVersion on Windows: the fixed file version of the version resource.
#include <vector>

#include "framework/log/FileVersion.h"
#include "platform/Win32.h"

namespace mosfact {

bool ReadFileVersion(const std::string& strPath, FileVersion* pVersion) {
  DWORD dwHandle = 0;
  const DWORD nSize = GetFileVersionInfoSizeA(strPath.c_str(), &dwHandle);
  if (nSize == 0) return false;
  std::vector<BYTE> block(nSize);
  VS_FIXEDFILEINFO* pFixed = nullptr;
  UINT nFixed = 0;
  if (!GetFileVersionInfoA(strPath.c_str(), 0, nSize, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&pFixed), &nFixed) ||
      nFixed < sizeof(VS_FIXEDFILEINFO) || pFixed->dwSignature != VS_FFI_SIGNATURE) {
    return false;
  }
  pVersion->nMajor = HIWORD(pFixed->dwFileVersionMS);
  pVersion->nMinor = LOWORD(pFixed->dwFileVersionMS);
  pVersion->nPatch = HIWORD(pFixed->dwFileVersionLS);
  pVersion->nBuild = LOWORD(pFixed->dwFileVersionLS);
  return true;
}

}  // namespace mosfact
