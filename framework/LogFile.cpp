#include "framework/LogFile.h"

#include "framework/FileHandle.h"

namespace mosfact {
namespace {

// Each holder of the file locks this byte shared; no write ever reaches it.
OVERLAPPED InUseByte() {
  OVERLAPPED range = {};
  range.OffsetHigh = 0x7FFFFFF0;
  return range;
}

// A file opens a few times at most: again only after another process moved it.
enum { MAX_OPENS = 4 };

// Makes each missing folder on the way to a file (logs\2024\x.log: logs, then logs\2024).
// A folder that cannot be made is left to the open that follows, which reports it.
void CreateFoldersFor(const std::string& strFilePath) {
  for (size_t nAt = strFilePath.find_first_of("\\/", 1); nAt != std::string::npos;
       nAt = strFilePath.find_first_of("\\/", nAt + 1)) {
    CreateDirectoryA(strFilePath.substr(0, nAt).c_str(), nullptr);
  }
}

// For reading too (a shared lock needs it), and letting the process that rotates move it.
HANDLE OpenShared(const std::string& strPath, DWORD dwAccess, DWORD dwDisposition) {
  return CreateFileA(strPath.c_str(), dwAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, dwDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenForAppending(const std::string& strPath) {
  HANDLE hFile = OpenShared(strPath, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
    CreateFoldersFor(strPath);
    hFile = OpenShared(strPath, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  }
  return hFile;
}

// Whether the path still names the file of the handle. By the file index alone: Wine gives some
// handles of one file the volume serial number 0.
bool StillNamed(HANDLE hFile, const std::string& strPath) {
  FileHandle named(OpenShared(strPath, 0, OPEN_EXISTING));
  BY_HANDLE_FILE_INFORMATION held = {}, current = {};
  return named.IsOpen() && GetFileInformationByHandle(hFile, &held) &&
         GetFileInformationByHandle(named.Get(), &current) && held.nFileIndexLow == current.nFileIndexLow &&
         held.nFileIndexHigh == current.nFileIndexHigh;
}

unsigned long long SizeOf(HANDLE hFile) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(hFile, &info)) return 0;
  return (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

}  // namespace

LogFileOpening OpenLogFile(const std::string& strPath, unsigned long long nLimit) {
  LogFileOpening opening;
  bool bRotationTried = false;
  for (int nOpen = 0; nOpen < MAX_OPENS; ++nOpen) {
    FileHandle file(OpenForAppending(strPath));
    OVERLAPPED inUse = InUseByte();
    // Waits only while another process holds the byte alone, for the few calls of its move.
    if (!file.IsOpen() || !LockFileEx(file.Get(), 0, 0, 1, 0, &inUse)) {
      opening.dwError = GetLastError();
      return opening;
    }
    if (!StillNamed(file.Get(), strPath)) continue;  // moved meanwhile: open the new one
    const unsigned long long nSize = SizeOf(file.Get());
    if (bRotationTried || nLimit == 0 || nSize < nLimit) {
      opening.hFile = file.Release();
      return opening;
    }
    bRotationTried = true;
    opening.nFullSize = nSize;
    UnlockFileEx(file.Get(), 0, 1, 0, &inUse);
    if (!LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &inUse)) {
      opening.eRotation = LogFileOpening::ROTATION_IN_USE;
    } else if (!MoveFileExA(strPath.c_str(), (strPath + ".1").c_str(), MOVEFILE_REPLACE_EXISTING)) {
      opening.eRotation = LogFileOpening::ROTATION_FAILED;
      opening.dwError = GetLastError();
    } else {
      opening.eRotation = LogFileOpening::ROTATION_DONE;
    }
    // Closing gives up the lock; the next open takes the file the path names now.
  }
  opening.dwError = ERROR_SHARING_VIOLATION;  // moved away at every open
  return opening;
}

}  // namespace mosfact
