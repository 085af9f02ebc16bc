// The file calls: create, write, seek, close, _access, folders; either path separator.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#endif

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/Win32.h"
#include "support/FileKinds.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// Closes the handle at the end of the scope.
class File {
 public:
  // Takes ownership of the handle. A failed open may be passed in as it is; IsOpen tells, and
  // nothing is closed then.
  explicit File(HANDLE hFile) : m_hFile(hFile) {}
  ~File() {
    if (IsOpen()) CloseHandle(m_hFile);
  }
  // A copy would close the same handle a second time.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // CreateFileA reports failure with INVALID_HANDLE_VALUE, not with null, so a null check would
  // miss it.
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_hFile; }

 private:
  HANDLE m_hFile;
};

// As the log facility opens its file: for reading too (a shared lock needs it), and letting
// others move it.
HANDLE OpenShared(const std::string& strPath) {
  // The tests hold two of these handles on one file, both with write access, so each must share
  // reading and writing or the second open fails. OPEN_ALWAYS creates a missing file and keeps the
  // content of an existing one.
  return CreateFileA(strPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Shares reading only: while this handle is open, a second open for writing is refused. Tests that
// open a path again therefore end the block of the first File before they do.
HANDLE Open(const std::string& strPath, DWORD dwDisposition) {
  return CreateFileA(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, dwDisposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// True only when all bytes went out; a short write counts as a failure. The data goes to the
// handle's current position, which moves on by its length.
bool Write(HANDLE hFile, const std::string& strData) {
  DWORD nWritten = 0;
  return WriteFile(hFile, strData.data(), (DWORD)strData.size(), &nWritten, nullptr) &&
         nWritten == strData.size();
}

TEST(FilesTest, CreatesWritesSeeksAndAppends) {
  mosri_test::TempDir dir;
  std::string strPath = dir.File("log.txt");
  {
    // A leftover value that the open has to clear: without it the check for 0 below could pass
    // although CreateFileA never set the last error.
    SetLastError(1234);
    File file(Open(strPath, CREATE_ALWAYS));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(0u, GetLastError());  // created, not replaced
    EXPECT_TRUE(Write(file.Get(), "hello world"));
    // Moving by 0 from the end gives the size, here the 11 bytes of "hello world".
    EXPECT_EQ(11u, SetFilePointer(file.Get(), 0, nullptr, FILE_END));
    EXPECT_EQ(6u, SetFilePointer(file.Get(), 6, nullptr, FILE_BEGIN));
    EXPECT_TRUE(Write(file.Get(), "there"));
    // "there" went over bytes 6 to 10, so the position was 11 again, and 3 back from it is 8.
    EXPECT_EQ(8u, SetFilePointer(file.Get(), -3, nullptr, FILE_CURRENT));
  }
  EXPECT_EQ("hello there", mosri_test::ReadFile(strPath));
  {
    File file(Open(strPath, OPEN_ALWAYS));  // opens what is there, keeps the content
    ASSERT_TRUE(file.IsOpen());
    // The open succeeded and still sets a last error, the only sign that the file was there
    // before. It has to be read before another call replaces it.
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    // OPEN_ALWAYS starts at position 0, so without this seek the "!" would overwrite the "h".
    EXPECT_EQ(11u, SetFilePointer(file.Get(), 0, nullptr, FILE_END));
    EXPECT_TRUE(Write(file.Get(), "!"));
  }
  EXPECT_EQ("hello there!", mosri_test::ReadFile(strPath));
  {
    File file(Open(strPath, CREATE_ALWAYS));  // replaces
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
  }
  EXPECT_EQ("", mosri_test::ReadFile(strPath));
}

TEST(FilesTest, ReportsFailures) {
  mosri_test::TempDir dir;
  SetLastError(0);
  // The temporary File holds no open handle, so its destructor makes no call that could change the
  // last error before the next line reads it.
  EXPECT_FALSE(File(Open(dir.File("missing.txt"), OPEN_EXISTING)).IsOpen());
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  // A missing folder on the way has an error of its own, unlike a missing file in an existing
  // folder, and CREATE_ALWAYS does not make the folder.
  EXPECT_FALSE(File(Open(dir.File("no\\folder\\x.txt"), CREATE_ALWAYS)).IsOpen());
  EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
  EXPECT_FALSE(File(Open(dir.Path(), OPEN_EXISTING)).IsOpen());  // a folder
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());

  File file(Open(dir.File("x.txt"), CREATE_ALWAYS));
  ASSERT_TRUE(file.IsOpen());
  // One byte before the start of the file is refused, not taken as position 0.
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file.Get(), -1, nullptr, FILE_BEGIN));
  EXPECT_EQ((DWORD)ERROR_NEGATIVE_SEEK, GetLastError());
}

TEST(FilesTest, AccessTakesBothSeparators) {
  mosri_test::TempDir dir;
  std::string strPath = dir.WriteText("sub\\there.txt", "x");
  std::string strForward = strPath;
  std::replace(strForward.begin(), strForward.end(), '\\', '/');
  // Mode 0 asks only whether the path exists, not whether it can be read or written.
  EXPECT_EQ(0, _access(strPath.c_str(), 0));
  EXPECT_EQ(0, _access(strForward.c_str(), 0));
  EXPECT_EQ(0, _access(dir.File("sub").c_str(), 0));  // folders exist too
  EXPECT_EQ(-1, _access(dir.File("sub\\missing.txt").c_str(), 0));

  // Created with one separator and looked up with the other: both spellings must lead to the same
  // file, not to one with a slash in its name.
  File file(Open(dir.File("sub/written.txt"), CREATE_ALWAYS));
  ASSERT_TRUE(file.IsOpen());
  EXPECT_TRUE(mosri_test::FileExists(dir.File("sub\\written.txt")));
}

TEST(FilesTest, CreatesOneFolderAtATime) {
  mosri_test::TempDir dir;
  dir.WriteText("plain.txt", "x");
  // The order of the cases counts: the first makes "new", which the second finds in its way and
  // the next two need as their parent. A plain file of that name blocks a folder just as another
  // folder does.
  struct Case {
    const char* lpszName;
    BOOL bCreated;
    DWORD dwError;
  } cases[] = {
      {"new", TRUE, 0},
      {"new", FALSE, ERROR_ALREADY_EXISTS},
      {"new\\inner", TRUE, 0},
      {"new/other", TRUE, 0},  // either separator
      {"plain.txt", FALSE, ERROR_ALREADY_EXISTS},
      {"missing\\inner", FALSE, ERROR_PATH_NOT_FOUND},  // the parent is not made
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    SetLastError(0);
    const std::string strPath = dir.Path() + "\\" + c.lpszName;  // separators as written
    EXPECT_EQ(c.bCreated, CreateDirectoryA(strPath.c_str(), nullptr));
    if (!c.bCreated) {
      EXPECT_EQ(c.dwError, GetLastError());
    }
  }
  EXPECT_EQ(0, _access(dir.File("new\\inner").c_str(), 0));
  // The refused "missing\\inner" must not have left its parent behind.
  EXPECT_EQ(-1, _access(dir.File("missing").c_str(), 0));
  File file(Open(dir.File("new\\inner\\x.txt"), CREATE_ALWAYS));
  EXPECT_TRUE(file.IsOpen());
}

// What a path names, told without opening it for reading.
TEST(FilesTest, TellsWhatIsNoFile) {
  mosri_test::TempDir dir;
  mosri_test::Fifo fifo(dir.File("fifo"));
  ASSERT_TRUE(fifo.Made());
  // A null kind stands for a regular file and also for a path that names nothing: missing files,
  // missing folders and the empty path are not reported as something else. Only an existing
  // folder, FIFO or device gets a text.
  const struct {
    std::string strPath;
    const char* lpszKind;
  } cases[] = {
      {dir.WriteText("file.ini", "[s]\n"), nullptr},  {dir.File("missing.ini"), nullptr},
      {dir.File("no\\folder\\missing.ini"), nullptr}, {dir.Path(), "a folder"},
      {dir.MakeDir("sub") + "\\", "a folder"},        {fifo.Path(), "a FIFO"},
      {mosri_test::NullDevice(), "a device"},         {"", nullptr},
  };
  for (const auto& c : cases) {
    const char* lpszKind = MosriNotAFile(c.strPath.c_str());
    // A std::string must not be built from a null pointer, so null becomes "(file)" on both sides;
    // this also compares the texts and not their addresses.
    EXPECT_EQ(std::string(c.lpszKind ? c.lpszKind : "(file)"), std::string(lpszKind ? lpszKind : "(file)"))
        << c.strPath;
  }
  EXPECT_EQ(nullptr, MosriNotAFile(nullptr));
}

// The stamp the registry and log caches compare: the same while a file is left alone, another
// one for every kind of change they must see.
TEST(FilesTest, StampTellsAFileFromItsNextVersion) {
  mosri_test::TempDir dir;
  const std::string strPath = dir.File("x.ini");
  const MOSRI_FILE_STAMP missing = MosriFileStamp(strPath.c_str());
  // A path that leads nowhere has the stamp of an empty struct, and so has a null path.
  EXPECT_TRUE(MosriSameFileStamp(missing, MOSRI_FILE_STAMP{}));
  EXPECT_TRUE(MosriSameFileStamp(MosriFileStamp(nullptr), missing));

  dir.WriteText("x.ini", "[Log]\nDebugLevels=2\n");
  const MOSRI_FILE_STAMP written = MosriFileStamp(strPath.c_str());
  EXPECT_FALSE(MosriSameFileStamp(written, missing)) << "created";
  EXPECT_TRUE(MosriSameFileStamp(MosriFileStamp(strPath.c_str()), written)) << "left alone";
  // The stamp belongs to the file and not to the spelling of its path.
  EXPECT_TRUE(MosriSameFileStamp(MosriFileStamp(mosri_test::WindowsPath(strPath).c_str()), written));

  // One byte longer than the first text ("23" for "2"), so the two versions differ in size and not
  // just in the time of writing.
  dir.WriteText("x.ini", "[Log]\nDebugLevels=23\n");
  EXPECT_FALSE(MosriSameFileStamp(MosriFileStamp(strPath.c_str()), written)) << "written anew";

  // The file has to go first, as a folder cannot take a name that is in use.
  ASSERT_EQ(remove(mosri_test::NativePath(strPath).c_str()), 0);
  dir.MakeDir("x.ini");
  const MOSRI_FILE_STAMP folder = MosriFileStamp(strPath.c_str());
  EXPECT_FALSE(MosriSameFileStamp(folder, missing)) << "a folder";
  EXPECT_FALSE(MosriSameFileStamp(folder, written)) << "a folder";
}

TEST(FilesTest, MovesAFileOverAnotherOnlyWhenAsked) {
  mosri_test::TempDir dir;
  const std::string strOld = dir.WriteText("a.log", "old");
  const std::string strNew = dir.WriteText("a.log.1", "older");
  SetLastError(0);
  // Without the replace flag an existing target stops the move, and the source stays for the next
  // attempt.
  EXPECT_FALSE(MoveFileExA(strOld.c_str(), strNew.c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileExA(strOld.c_str(), strNew.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(mosri_test::ReadFile(strNew), "old");
  EXPECT_FALSE(mosri_test::FileExists(strOld));
  SetLastError(0);
  // The target still exists and may be replaced, so this error can only be about the source, which
  // the move above took away.
  EXPECT_FALSE(MoveFileExA(strOld.c_str(), strNew.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Two handles of one file as two processes hold it: a shared lock each, so neither gets the
// range for itself; the range lies far beyond the data, whose writes go on.
TEST(FilesTest, LocksARangeSharedOrForOneHandle) {
  mosri_test::TempDir dir;
  const std::string strPath = dir.File("locked.log");
  File first(OpenShared(strPath));
  File second(OpenShared(strPath));
  ASSERT_TRUE(first.IsOpen() && second.IsOpen());
  OVERLAPPED range = {};
  // The range starts at the 64-bit offset OffsetHigh * 2^32 + Offset, here 0x7FFFFFF000000000, and
  // each call below locks one byte of it. Locking and unlocking must name the same range.
  range.OffsetHigh = 0x7FFFFFF0;
  // Without this flag a refused lock would wait for the other handle, which this same thread
  // holds, and the test would hang.
  const DWORD kNow = LOCKFILE_FAIL_IMMEDIATELY;
  const DWORD kAlone = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  EXPECT_TRUE(LockFileEx(first.Get(), kNow, 0, 1, 0, &range));
  EXPECT_TRUE(LockFileEx(second.Get(), kNow, 0, 1, 0, &range)) << "shared by both";
  EXPECT_TRUE(Write(first.Get(), "data of the first\n"));
  // Each handle has its own position, so this write also starts at 0 and goes over the first one's
  // data. Only that both writes succeed counts here.
  EXPECT_TRUE(Write(second.Get(), "data of the second\n"));
  // The second handle gives up its own share first, so the refusal that follows comes from the
  // first handle's lock alone.
  EXPECT_TRUE(UnlockFileEx(second.Get(), 0, 1, 0, &range));
  SetLastError(0);
  EXPECT_FALSE(LockFileEx(second.Get(), kAlone, 0, 1, 0, &range)) << "the first still holds it";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  EXPECT_TRUE(UnlockFileEx(first.Get(), 0, 1, 0, &range));
  EXPECT_TRUE(LockFileEx(second.Get(), kAlone, 0, 1, 0, &range)) << "no other holder";
  // An exclusive lock also keeps out a shared request, which two shared locks did not do to each
  // other.
  EXPECT_FALSE(LockFileEx(first.Get(), kNow, 0, 1, 0, &range)) << "held for one handle";
  EXPECT_TRUE(UnlockFileEx(second.Get(), 0, 1, 0, &range));
  EXPECT_TRUE(LockFileEx(first.Get(), kNow, 0, 1, 0, &range));
}

// A moved file keeps its identity and its handles: what tells a handle whose file was moved
// away from one that still has its name.
TEST(FilesTest, TellsAFileByItsIndexAcrossAMove) {
  mosri_test::TempDir dir;
  const std::string strPath = dir.File("x.log");
  File held(OpenShared(strPath));
  ASSERT_TRUE(held.IsOpen());
  EXPECT_TRUE(Write(held.Get(), "12345"));
  BY_HANDLE_FILE_INFORMATION before = {};
  ASSERT_TRUE(GetFileInformationByHandle(held.Get(), &before));
  EXPECT_EQ(before.nFileSizeLow, 5u);
  EXPECT_EQ(before.nFileSizeHigh, 0u);
  // The file is moved while "held" is still open on it, which works because OpenShared shares
  // deletion.
  ASSERT_TRUE(MoveFileExA(strPath.c_str(), (strPath + ".1").c_str(), MOVEFILE_REPLACE_EXISTING))
      << "a handle that lets others move it";
  File moved(OpenShared(strPath + ".1"));
  // Has to come after the move: the old name is free by then, so OPEN_ALWAYS creates a new file
  // instead of opening the one with the 5 bytes.
  File fresh(OpenShared(strPath));
  BY_HANDLE_FILE_INFORMATION after = {}, other = {};
  ASSERT_TRUE(GetFileInformationByHandle(moved.Get(), &after));
  ASSERT_TRUE(GetFileInformationByHandle(fresh.Get(), &other));
  // The index is one 64-bit number in two halves, so the same file needs both to match, and one
  // differing half is enough for another file. It tells files apart only within one volume, which
  // holds for names in one folder.
  EXPECT_EQ(after.nFileIndexLow, before.nFileIndexLow);
  EXPECT_EQ(after.nFileIndexHigh, before.nFileIndexHigh);
  EXPECT_FALSE(other.nFileIndexLow == before.nFileIndexLow && other.nFileIndexHigh == before.nFileIndexHigh);
  EXPECT_EQ(other.nFileSizeLow, 0u);
}

// Paths are in the ANSI code page (936), names on disk in Unicode: a Chinese folder made
// through the ANSI calls has its Unicode name, and a library loaded from it reports the same
// ANSI path back.
TEST(FilesTest, NamesOfTheAnsiCodePageAreUnicodeOnDisk) {
  mosri_test::TempDir dir;
  const std::string strFolderUtf8 = "\xe6\x97\xa5\xe5\xbf\x97";  // "日志"
  // The folder's name goes into the path as 936 bytes, since the calls ending in A take the path
  // in that code page.
  const std::string strFolder = dir.Path() + "\\" + mosri_test::AnsiOfUtf8(strFolderUtf8);
  ASSERT_EQ(mosri_test::AnsiOfUtf8(strFolderUtf8), "\xc8\xd5\xd6\xbe");
  ASSERT_TRUE(CreateDirectoryA(strFolder.c_str(), nullptr));
  {
    File file(Open(strFolder + "\\x.log", CREATE_ALWAYS));
    EXPECT_TRUE(file.IsOpen());
  }
  // Looks the file up by its Unicode name, without the ANSI calls that made it. Had they put the
  // raw 936 bytes on disk, the file would not be found here.
  EXPECT_TRUE(std::filesystem::exists(mosri_test::Utf8Path(dir.Path() + "\\" + strFolderUtf8 + "\\x.log")));

  const std::string strLibrary = strFolder + "\\PlatformProbe.dll";
  // The copy is made by the Unicode name and loaded by the ANSI one, so the load succeeds only if
  // both lead to the same folder.
  std::filesystem::copy_file(mosri_test::Utf8Path(mosri_test::ExeDirectory() + "\\PlatformProbe.dll"),
                             mosri_test::Utf8Path(dir.Path() + "\\" + strFolderUtf8 + "\\PlatformProbe.dll"));
  HMODULE hLibrary = LoadLibraryA(strLibrary.c_str());
  ASSERT_NE(hLibrary, nullptr);
  char szName[MAX_PATH] = {};
  GetModuleFileNameA(hLibrary, szName, sizeof szName);
  EXPECT_EQ(std::string(szName), strLibrary);
  // Windows does not let the file of a loaded library be deleted, so the library is released
  // before the temporary folder goes out of scope.
  FreeLibrary(hLibrary);
}

// A character the ANSI code page lacks has no ANSI name: the ANSI path holds '?' for it.
TEST(FilesTest, ANameOutsideTheAnsiCodePageComesOutAsQuestionMarks) {
  mosri_test::TempDir dir;
  const std::string strKorean = "\xea\xb2\x8c\xec\x9e\x84";  // "게임"
  // Made by its Unicode name, as no ANSI path can spell it.
  std::filesystem::create_directory(mosri_test::Utf8Path(dir.Path() + "\\" + strKorean));
  std::filesystem::copy_file(mosri_test::Utf8Path(mosri_test::ExeDirectory() + "\\PlatformProbe.dll"),
                             mosri_test::Utf8Path(dir.Path() + "\\" + strKorean + "\\PlatformProbe.dll"));
  // One '?' for each character that is lost, not for each of the six UTF-8 bytes. Different names
  // of the same length thus come out alike, and the way back is gone.
  EXPECT_EQ(mosri_test::AnsiOfUtf8(strKorean), "??");
  EXPECT_EQ(mosri_test::AnsiOfUtf8("Jeux \xc3\xb8"), "Jeux ?");  // "Jeux ø"
  // The library is there, but the '?' does not stand for the lost characters: the path names no
  // folder, and the load fails.
  EXPECT_EQ(LoadLibraryA((dir.Path() + "\\??\\PlatformProbe.dll").c_str()), nullptr);
}

}  // namespace
