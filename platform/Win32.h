// The Win32 kernel services the project calls. On Windows these are the real functions; on
// Linux the project's POSIX platform layer provides them under the same names, with the
// behaviour of Windows (Wine is the reference). Paths handed out are in Windows form ('\');
// every file-system call takes either separator.
#pragma once

#include "mosri/Win32Types.h"

// What tells one version of a file from the next (MosriFileStamp), all zeros when it cannot be
// looked at: its last write time and size, and what changes when the file is replaced by
// another or by something else (on Linux the change time, inode and mode; on Windows the
// creation time and the attributes).
typedef struct {
  unsigned long long nWriteTime;
  unsigned long long nSize;
  unsigned long long nChangeTime;
  unsigned long long nIdentity;
  unsigned int nMode;
} MOSRI_FILE_STAMP;

#ifdef __cplusplus
inline bool MosriSameFileStamp(const MOSRI_FILE_STAMP& a, const MOSRI_FILE_STAMP& b) {
  return a.nWriteTime == b.nWriteTime && a.nSize == b.nSize && a.nChangeTime == b.nChangeTime &&
         a.nIdentity == b.nIdentity && a.nMode == b.nMode;
}
#endif

#ifdef _WIN32
#include <winsock2.h>  // byte order (htons, ntohl, ...)
#include <windows.h>
#include <io.h>
#else
#include <arpa/inet.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

typedef int BOOL;
typedef uint16_t WORD;
typedef long LONG;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;
typedef unsigned int UINT;
typedef char16_t WCHAR;  // UTF-16 code unit, as on Windows
typedef void* FARPROC;

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define TRUE 1
#define FALSE 0
#define WINAPI
#define MAX_PATH 260
#define CP_ACP 0
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_ALREADY_EXISTS 183
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_INVALID_FLAGS 1004
#define ERROR_NO_UNICODE_TRANSLATION 1113
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_ATTRIBUTE_NORMAL 0x80
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

typedef struct {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME;

// What GetFileInformationByHandle tells of an open file.
typedef struct {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION;

// Only the offset of a byte range is read (LockFileEx, UnlockFileEx).
typedef struct {
  uintptr_t Internal;
  uintptr_t InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
} OVERLAPPED;

// A recursive mutex stands for a Win32 critical section.
struct MosriCriticalSection {
  pthread_mutex_t mutex;
};

#ifdef __cplusplus
extern "C" {
#endif

// Critical sections: recursive mutexes.
void InitializeCriticalSection(CRITICAL_SECTION* pSection);
void DeleteCriticalSection(CRITICAL_SECTION* pSection);
void EnterCriticalSection(CRITICAL_SECTION* pSection);
void LeaveCriticalSection(CRITICAL_SECTION* pSection);

// Debugger output: appended, unchanged and in one write, to the file named by the environment
// variable MOSRI_DEBUG_LOG ("-" is standard error); nothing while it is unset.
void OutputDebugStringA(const char* lpszText);
// Raises SIGTRAP.
void DebugBreak(void);

// Milliseconds of CLOCK_MONOTONIC, cut to 32 bits.
DWORD GetTickCount(void);
DWORD GetCurrentThreadId(void);
DWORD GetCurrentProcessId(void);

// Dynamic libraries over dlopen. GetModuleHandleA(NULL) is the main program; with a name, a
// library already loaded under that file name (RTLD_NOLOAD; a bare name matched without
// regard to case), else NULL. A name without extension gets ".dll"; LoadLibraryA looks for
// a bare name beside the program first.
HMODULE GetModuleHandleA(const char* lpszName);
HMODULE LoadLibraryA(const char* lpszPath);
BOOL FreeLibrary(HMODULE hModule);
FARPROC GetProcAddress(HMODULE hModule, const char* lpszName);
// Full file name in Windows form: /opt/game/bin/authhost gives \opt\game\bin\authhost.
DWORD GetModuleFileNameA(HMODULE hModule, char* lpszFileName, DWORD nSize);

// INI files as on Windows: names compared without regard to the case of A to Z, blanks around
// names and values dropped, one pair of matching quotes removed, ';' comment lines, the value
// cut to the buffer (whole characters, nSize - 1 bytes at most), the default when file, section
// or key is missing; returns the bytes copied. A NULL key lists the keys of the section named
// exactly so (its blanks not dropped), a NULL section the section names. Files with a byte-order mark are
// read as UTF-8 or UTF-16, others in the ANSI code page; a relative path is taken from the current folder.
DWORD GetPrivateProfileStringA(const char* lpszSection, const char* lpszKey, const char* lpszDefault,
                               char* lpszOut, DWORD nSize, const char* lpszFile);

// Code pages 936, 65001, 1252 and CP_ACP (936 unless MOSRI_ACP names another of them); the
// tables of 936 and 1252 are filled from iconv. Replacements, errors and size queries as on
// Windows; no best-fit mapping (a character without a mapping becomes the default character).
UINT GetACP(void);
int MultiByteToWideChar(UINT nCodePage, DWORD dwFlags, const char* lpSrc, int nSrc, WCHAR* lpDst, int nDst);
int WideCharToMultiByte(UINT nCodePage, DWORD dwFlags, const WCHAR* lpSrc, int nSrc, char* lpDst, int nDst,
                        const char* lpDefaultChar, BOOL* pUsedDefault);

// Files: descriptors cast to HANDLE.
HANDLE CreateFileA(const char* lpszPath, DWORD dwAccess, DWORD dwShare, void* pSecurity, DWORD dwDisposition,
                   DWORD dwFlags, HANDLE hTemplate);
BOOL CloseHandle(HANDLE hFile);
// One folder (its parent must exist): ERROR_ALREADY_EXISTS when something is there already,
// ERROR_PATH_NOT_FOUND when the parent is missing. pSecurity is ignored.
BOOL CreateDirectoryA(const char* lpszPath, void* pSecurity);
DWORD SetFilePointer(HANDLE hFile, LONG lDistance, LONG* pDistanceHigh, DWORD dwMethod);
BOOL WriteFile(HANDLE hFile, const void* pData, DWORD nBytes, DWORD* pWritten, void* pOverlapped);
DWORD GetLastError(void);
void SetLastError(DWORD dwError);
int _access(const char* lpszPath, int nMode);
// rename(2); without MOVEFILE_REPLACE_EXISTING an existing new name fails with
// ERROR_ALREADY_EXISTS. Other flags are refused (ERROR_INVALID_PARAMETER).
BOOL MoveFileExA(const char* lpszExisting, const char* lpszNew, DWORD dwFlags);
// fstat(2): the size, the times, the device as the volume serial number and the inode as the
// file index; the attributes FILE_ATTRIBUTE_NORMAL.
BOOL GetFileInformationByHandle(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* pInfo);
// Byte-range locks of the open file description (fcntl F_OFD_SETLK/F_OFD_SETLKW), released when
// the handle is closed: shared (F_RDLCK, the handle must be open for reading) or with
// LOCKFILE_EXCLUSIVE_LOCK exclusive (F_WRLCK, for writing); with LOCKFILE_FAIL_IMMEDIATELY a
// lock another handle holds fails with ERROR_LOCK_VIOLATION instead of waiting. Unlike Windows
// the locks are advisory (they keep no write out), and a handle that locks a range it already
// holds changes that lock instead of failing: lock each range once per handle.
BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nBytesLow, DWORD nBytesHigh,
                OVERLAPPED* pOverlapped);
BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nBytesLow, DWORD nBytesHigh, OVERLAPPED* pOverlapped);

// Environment variables as Windows expands them (Wine is the reference): each %NAME% of a set
// variable (names compared without regard to case) becomes its value, taken from the process's
// environment as UTF-8; an unknown name, "%%" and a lone '%' stay as they are. Returns the
// characters of the result with its terminator, which is written only when that fits nSize.
DWORD ExpandEnvironmentStringsW(const WCHAR* lpSrc, WCHAR* lpDst, DWORD nSize);

// The module handle of the loaded object that contains pAddress (the handle dlopen returns
// for it; the main program's for an address of the executable), or NULL. Takes no reference.
HMODULE MosriModuleOfAddress(const void* pAddress);

// What a path names when it is there but is no file to read: "a folder", "a FIFO", "a device"
// or "a special file" (a socket); NULL for a regular file and for a path that cannot be looked
// at (missing: the caller's open then fails with its own message). The path is not opened for
// reading, which for a FIFO would wait for a writer.
const char* MosriNotAFile(const char* lpszPath);

// The stamp of a file (nanoseconds of its modification and change times, inode and mode);
// zeros when it is missing.
MOSRI_FILE_STAMP MosriFileStamp(const char* lpszPath);

#ifdef __cplusplus
}
#endif

// The library entry routine of a shared object: process attach runs at load (constructor),
// process detach at dlclose or exit (destructor); hInstance is the handle dlopen returns for
// the library itself. The handle is found at attach and kept, because a destructor that runs
// during process teardown must not call into the loader. Use once per library, at file
// scope: MOSRI_DLL_ENTRY(DllMain).
#define MOSRI_DLL_ENTRY(entry)                                                        \
  static HINSTANCE g_hMosriDllSelf;                                                   \
  static void MosriDllAttach(void) __attribute__((constructor));                      \
  static void MosriDllDetach(void) __attribute__((destructor));                       \
  static void MosriDllAttach(void) {                                                  \
    g_hMosriDllSelf = (HINSTANCE)MosriModuleOfAddress((const void*)&g_hMosriDllSelf); \
    entry(g_hMosriDllSelf, DLL_PROCESS_ATTACH, NULL);                                 \
  }                                                                                   \
  static void MosriDllDetach(void) { entry(g_hMosriDllSelf, DLL_PROCESS_DETACH, NULL); }
#endif  // _WIN32

#ifdef _WIN32
// On Windows the platform calls DllMain itself.
#define MOSRI_DLL_ENTRY(entry)

// The module handle of the loaded image that contains pAddress, or NULL. Takes no reference.
static inline HMODULE MosriModuleOfAddress(const void* pAddress) {
  HMODULE hModule = NULL;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     (LPCSTR)pAddress, &hModule);
  return hModule;
}

// The stamp of a file (100-nanosecond units of its last write and creation times, its
// attributes); zeros when it is missing.
static inline MOSRI_FILE_STAMP MosriFileStamp(const char* lpszPath) {
  MOSRI_FILE_STAMP stamp = {0, 0, 0, 0, 0};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (lpszPath != NULL && GetFileAttributesExA(lpszPath, GetFileExInfoStandard, &data)) {
    stamp.nWriteTime =
        ((unsigned long long)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
    stamp.nSize = ((unsigned long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    stamp.nChangeTime =
        ((unsigned long long)data.ftCreationTime.dwHighDateTime << 32) | data.ftCreationTime.dwLowDateTime;
    stamp.nMode = data.dwFileAttributes;
  }
  return stamp;
}

// As on Linux (above): a folder by its attributes, the rest by the type of a handle opened
// for no access at all (pipes and devices open at once that way).
static inline const char* MosriNotAFile(const char* lpszPath) {
  if (lpszPath == NULL) return NULL;
  DWORD dwAttributes = GetFileAttributesA(lpszPath);
  if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) return "a folder";
  HANDLE hFile = CreateFileA(lpszPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                             OPEN_EXISTING, 0, NULL);
  if (hFile == INVALID_HANDLE_VALUE) return NULL;
  DWORD dwType = GetFileType(hFile);
  CloseHandle(hFile);
  switch (dwType) {
    case FILE_TYPE_DISK:
      return NULL;
    case FILE_TYPE_PIPE:
      return "a FIFO";
    case FILE_TYPE_CHAR:
      return "a device";
    default:
      return "a special file";
  }
}
#endif

#ifdef __cplusplus
extern "C" {
#endif
// A number that moves on whenever the process loads or unloads a library, so that what was
// learnt from the loader can be kept exactly as long as it holds; 0 when the loader does not
// tell (then nothing learnt from it may be kept). Linux: dl_iterate_phdr's counters of loads
// and unloads (dlpi_adds and dlpi_subs) added up. Windows: a count of ntdll's DLL notifications
// (LdrRegisterDllNotification), registered by the first call in each binary that makes one and
// removed when that binary is unloaded.
unsigned long long MosriLoaderGeneration(void);
#ifdef __cplusplus
}
#endif
