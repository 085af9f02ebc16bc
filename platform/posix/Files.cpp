// Files: a HANDLE is the file descriptor cast to a pointer.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/Win32.h"
#include "platform/posix/LastError.h"
#include "platform/posix/PosixPath.h"

namespace {

int DescriptorOf(HANDLE hFile) { return (int)(intptr_t)hFile; }

bool IsFileHandle(HANDLE hFile) {
  return hFile != nullptr && hFile != INVALID_HANDLE_VALUE && fcntl(DescriptorOf(hFile), F_GETFD) != -1;
}

int AccessFlags(DWORD dwAccess) {
  bool bRead = (dwAccess & GENERIC_READ) != 0;
  bool bWrite = (dwAccess & GENERIC_WRITE) != 0;
  if (bRead && bWrite) return O_RDWR;
  return bWrite ? O_WRONLY : O_RDONLY;
}

// Opens with O_EXCL first where Windows tells apart "created" from "already there".
int OpenForDisposition(const std::string& strPath, int nFlags, DWORD dwDisposition, bool* pExisted) {
  *pExisted = false;
  switch (dwDisposition) {
    case OPEN_EXISTING:
      return open(strPath.c_str(), nFlags);
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: {
      int fd = open(strPath.c_str(), nFlags | O_CREAT | O_EXCL, 0644);
      if (fd >= 0 || errno != EEXIST) return fd;
      *pExisted = true;
      return open(strPath.c_str(), nFlags | (dwDisposition == CREATE_ALWAYS ? O_TRUNC : 0));
    }
    default:
      errno = EINVAL;
      return -1;
  }
}

// Windows tells a missing file (2) from a missing folder on the way to it (3).
void SetLastErrorOfOpen(const std::string& strPath) {
  if (errno == ENOENT) {
    size_t nSlash = strPath.find_last_of('/');
    std::string strFolder = nSlash == std::string::npos ? "." : strPath.substr(0, nSlash == 0 ? 1 : nSlash);
    struct stat st;
    if (stat(strFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    }
  }
  mosri_posix::SetLastErrorFromErrno();
}

}  // namespace

extern "C" HANDLE CreateFileA(const char* lpszPath, DWORD dwAccess, DWORD dwShare, void* pSecurity,
                              DWORD dwDisposition, DWORD dwFlags, HANDLE hTemplate) {
  (void)dwShare;
  (void)pSecurity;
  (void)dwFlags;
  (void)hTemplate;
  if (lpszPath == nullptr || *lpszPath == '\0') {
    SetLastError(lpszPath == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  bool bExisted = false;
  std::string strPath = mosri_posix::PosixPath(lpszPath);
  int fd = OpenForDisposition(strPath, AccessFlags(dwAccess) | O_CLOEXEC, dwDisposition, &bExisted);
  if (fd < 0) {
    SetLastErrorOfOpen(strPath);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // Windows opens no folder without backup semantics
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (fd == 0) {  // descriptor 0 would read as a null handle
    int fdMoved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    if (fdMoved < 0) {
      mosri_posix::SetLastErrorFromErrno();
      return INVALID_HANDLE_VALUE;
    }
    fd = fdMoved;
  }
  SetLastError(bExisted ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return (HANDLE)(intptr_t)fd;
}

extern "C" BOOL CreateDirectoryA(const char* lpszPath, void* pSecurity) {
  (void)pSecurity;
  if (lpszPath == nullptr || *lpszPath == '\0') {
    SetLastError(lpszPath == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (mkdir(mosri_posix::PosixPath(lpszPath).c_str(), 0777) == 0) return TRUE;
  // Windows reports an existing entry with 183 here (not 80, as for files), a missing parent with 3.
  if (errno == EEXIST) SetLastError(ERROR_ALREADY_EXISTS);
  else if (errno == ENOENT) SetLastError(ERROR_PATH_NOT_FOUND);
  else mosri_posix::SetLastErrorFromErrno();
  return FALSE;
}

extern "C" BOOL CloseHandle(HANDLE hFile) {
  if (!IsFileHandle(hFile) || close(DescriptorOf(hFile)) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

extern "C" DWORD SetFilePointer(HANDLE hFile, LONG lDistance, LONG* pDistanceHigh, DWORD dwMethod) {
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (!IsFileHandle(hFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  if (dwMethod > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is a signed 32-bit value; with one, the two halves
  // make a signed 64-bit value.
  int64_t nDistance = (int32_t)lDistance;
  if (pDistanceHigh != nullptr) {
    nDistance = (int64_t)(((uint64_t)(uint32_t)*pDistanceHigh << 32) | (uint32_t)lDistance);
  }
  off_t nPosition = lseek(DescriptorOf(hFile), (off_t)nDistance, kWhence[dwMethod]);
  if (nPosition < 0) {
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : mosri_posix::Win32ErrorOfErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (pDistanceHigh != nullptr) *pDistanceHigh = (LONG)(int32_t)((uint64_t)nPosition >> 32);
  DWORD dwLow = (DWORD)((uint64_t)nPosition & 0xFFFFFFFFu);
  if (dwLow == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);  // tells it from failure
  return dwLow;
}

extern "C" BOOL WriteFile(HANDLE hFile, const void* pData, DWORD nBytes, DWORD* pWritten, void* pOverlapped) {
  (void)pOverlapped;
  if (pWritten != nullptr) *pWritten = 0;
  if (!IsFileHandle(hFile) || (pData == nullptr && nBytes != 0)) {
    SetLastError(pData == nullptr && nBytes != 0 ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const char* pNext = (const char*)pData;
  DWORD nLeft = nBytes;
  while (nLeft > 0) {
    ssize_t nDone = write(DescriptorOf(hFile), pNext, nLeft);
    if (nDone < 0 && errno == EINTR) continue;
    if (nDone <= 0) {
      if (nDone == 0) errno = EIO;
      mosri_posix::SetLastErrorFromErrno();
      return FALSE;
    }
    pNext += nDone;
    nLeft -= (DWORD)nDone;
    if (pWritten != nullptr) *pWritten = nBytes - nLeft;
  }
  return TRUE;
}

extern "C" int _access(const char* lpszPath, int nMode) {
  if (lpszPath == nullptr) {
    errno = EINVAL;
    return -1;
  }
  int nFlags = F_OK;
  if (nMode & 2) nFlags |= W_OK;
  if (nMode & 4) nFlags |= R_OK;
  return access(mosri_posix::PosixPath(lpszPath).c_str(), nFlags);
}

extern "C" BOOL MoveFileExA(const char* lpszExisting, const char* lpszNew, DWORD dwFlags) {
  if (lpszExisting == nullptr || lpszNew == nullptr || (dwFlags & ~(DWORD)MOVEFILE_REPLACE_EXISTING) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string strExisting = mosri_posix::PosixPath(lpszExisting);
  const std::string strNew = mosri_posix::PosixPath(lpszNew);
  const unsigned int nNoReplace = (dwFlags & MOVEFILE_REPLACE_EXISTING) ? 0 : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, strExisting.c_str(), AT_FDCWD, strNew.c_str(), nNoReplace) == 0) return TRUE;
  if (errno == EEXIST) SetLastError(ERROR_ALREADY_EXISTS);
  else if (errno == ENOENT) SetLastErrorOfOpen(strExisting);
  else mosri_posix::SetLastErrorFromErrno();
  return FALSE;
}

namespace {

// 100-nanosecond units since 1601, as Windows counts file times.
FILETIME FileTimeOf(const struct timespec& time) {
  const uint64_t nUnits =
      ((uint64_t)time.tv_sec + 11644473600ull) * 10000000ull + (uint64_t)time.tv_nsec / 100;
  return FILETIME{(DWORD)(nUnits & 0xFFFFFFFFu), (DWORD)(nUnits >> 32)};
}

}  // namespace

extern "C" BOOL GetFileInformationByHandle(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* pInfo) {
  struct stat st;
  if (pInfo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsFileHandle(hFile) || fstat(DescriptorOf(hFile), &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  pInfo->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  pInfo->ftCreationTime = FileTimeOf(st.st_ctim);
  pInfo->ftLastAccessTime = FileTimeOf(st.st_atim);
  pInfo->ftLastWriteTime = FileTimeOf(st.st_mtim);
  pInfo->dwVolumeSerialNumber = (DWORD)st.st_dev;
  pInfo->nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
  pInfo->nFileSizeLow = (DWORD)((uint64_t)st.st_size & 0xFFFFFFFFu);
  pInfo->nNumberOfLinks = (DWORD)st.st_nlink;
  pInfo->nFileIndexHigh = (DWORD)((uint64_t)st.st_ino >> 32);
  pInfo->nFileIndexLow = (DWORD)((uint64_t)st.st_ino & 0xFFFFFFFFu);
  return TRUE;
}

extern "C" MOSRI_FILE_STAMP MosriFileStamp(const char* lpszPath) {
  MOSRI_FILE_STAMP stamp{};
  struct stat st;
  if (lpszPath != nullptr && stat(mosri_posix::PosixPathBuffer(lpszPath).c_str(), &st) == 0) {
    stamp.nWriteTime =
        (unsigned long long)st.st_mtim.tv_sec * 1000000000ull + (unsigned long long)st.st_mtim.tv_nsec;
    stamp.nSize = (unsigned long long)st.st_size;
    // The change time also moves on a rewrite within one tick of the coarse file clock.
    stamp.nChangeTime =
        (unsigned long long)st.st_ctim.tv_sec * 1000000000ull + (unsigned long long)st.st_ctim.tv_nsec;
    stamp.nIdentity = (unsigned long long)st.st_ino ^ ((unsigned long long)st.st_dev << 48);
    stamp.nMode = (unsigned int)st.st_mode;
  }
  return stamp;
}

extern "C" const char* MosriNotAFile(const char* lpszPath) {
  struct stat st;
  if (lpszPath == nullptr || stat(mosri_posix::PosixPathBuffer(lpszPath).c_str(), &st) != 0 ||
      S_ISREG(st.st_mode))
    return nullptr;
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  return "a special file";
}
