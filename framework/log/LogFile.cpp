#include "framework/log/LogFile.h"

#include "framework/log/FileHandle.h"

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

// What tells one file from another: its index. Not the volume serial number, which Wine gives
// as 0 for some handles of a file; the path of a log file stays on one volume.
unsigned long long IndexOf(HANDLE hFile) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(hFile, &info)) return 0;
  return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Whether the path still names the file of the handle.
bool StillNamed(HANDLE hFile, const std::string& strPath) {
  FileHandle named(OpenShared(strPath, 0, OPEN_EXISTING));
  return named.IsOpen() && IndexOf(hFile) == IndexOf(named.Get());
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
  unsigned long long nFullIndex = 0;
  for (int nOpen = 0; nOpen < MAX_OPENS; ++nOpen) {
    FileHandle file(OpenForAppending(strPath));
    OVERLAPPED inUse = InUseByte();
    // Waits only while another process holds the byte alone, for the few calls of its move.
    if (!file.IsOpen() || !LockFileEx(file.Get(), 0, 0, 1, 0, &inUse)) {
      opening.dwError = GetLastError();
      return opening;
    }
    // Held shared, the file is moved by nobody now; before, another process may have moved it.
    if (!StillNamed(file.Get(), strPath)) continue;
    const unsigned long long nSize = SizeOf(file.Get());
    if (bRotationTried || nLimit == 0 || nSize < nLimit) {
      // The full file found in use was moved meanwhile by the process that had it: not this one's to tell.
      if (opening.eRotation == LogFileOpening::ROTATION_IN_USE && IndexOf(file.Get()) != nFullIndex) {
        opening.eRotation = LogFileOpening::ROTATION_NOT_DUE;
      }
      opening.hFile = file.Release();
      return opening;
    }
    bRotationTried = true;
    nFullIndex = IndexOf(file.Get());
    UnlockFileEx(file.Get(), 0, 1, 0, &inUse);
    if (!LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &inUse)) {
      opening.eRotation = LogFileOpening::ROTATION_IN_USE;
    } else if (!StillNamed(file.Get(), strPath)) {
      continue;  // moved by another process between the two locks: its move, not this one's
    } else if (!MoveFileExA(strPath.c_str(), (strPath + ".1").c_str(), MOVEFILE_REPLACE_EXISTING)) {
      opening.eRotation = LogFileOpening::ROTATION_FAILED;
      opening.dwError = GetLastError();
    } else {
      opening.eRotation = LogFileOpening::ROTATION_DONE;
    }
    opening.nFullSize = nSize;
    // Closing gives up the lock; the next open takes the file the path names now.
  }
  opening.dwError = ERROR_SHARING_VIOLATION;  // moved away at every open
  return opening;
}

}  // namespace mosfact
