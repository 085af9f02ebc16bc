// The file calls: create, write, seek, close, _access, folders; either path separator.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#endif

#include <stdio.h>

#include <algorithm>
#include <string>

#include "platform/Win32.h"
#include "support/FileKinds.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// Closes the handle at the end of the scope.
class File {
 public:
  // Takes over the handle, which may be INVALID_HANDLE_VALUE from a failed open; the destructor
  // then closes nothing.
  explicit File(HANDLE hFile) : m_hFile(hFile) {}
  ~File() {
    if (IsOpen()) CloseHandle(m_hFile);
  }
  // A copy would close the same handle a second time.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_hFile; }

 private:
  HANDLE m_hFile;
};

HANDLE Open(const std::string& strPath, DWORD dwDisposition) {
  // Others may read the file while this handle is open, but not open it for writing. A failure
  // comes back as INVALID_HANDLE_VALUE, which File accepts.
  return CreateFileA(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, dwDisposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Write(HANDLE hFile, const std::string& strData) {
  DWORD nWritten = 0;
  // A short write counts as a failure even when the call itself succeeds.
  return WriteFile(hFile, strData.data(), (DWORD)strData.size(), &nWritten, nullptr) &&
         nWritten == strData.size();
}

TEST(FilesTest, CreatesWritesSeeksAndAppends) {
  mosri_test::TempDir dir;
  std::string strPath = dir.File("log.txt");
  {
    // The odd starting value shows that CreateFileA itself sets the last error to 0 for a newly
    // created file.
    SetLastError(1234);
    File file(Open(strPath, CREATE_ALWAYS));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(0u, GetLastError());  // created, not replaced
    EXPECT_TRUE(Write(file.Get(), "hello world"));
    // Moving 0 bytes from the end returns the end position, which is the file size: 11 for "hello
    // world".
    EXPECT_EQ(11u, SetFilePointer(file.Get(), 0, nullptr, FILE_END));
    EXPECT_EQ(6u, SetFilePointer(file.Get(), 6, nullptr, FILE_BEGIN));
    EXPECT_TRUE(Write(file.Get(), "there"));
    // Writing the five bytes of "there" at 6 leaves the pointer at 11, so three back is 8.
    EXPECT_EQ(8u, SetFilePointer(file.Get(), -3, nullptr, FILE_CURRENT));
  }
  // The block above has closed its handle by now, so the content is read from a closed file.
  EXPECT_EQ("hello there", mosri_test::ReadFile(strPath));
  {
    File file(Open(strPath, OPEN_ALWAYS));  // opens what is there, keeps the content
    ASSERT_TRUE(file.IsOpen());
    // The open succeeded, yet the last error is set: it is how a caller tells an existing file
    // from a new one. It must be read before another call changes it.
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    // An opened file starts at position 0, so without this seek the "!" would overwrite the "h".
    EXPECT_EQ(11u, SetFilePointer(file.Get(), 0, nullptr, FILE_END));
    EXPECT_TRUE(Write(file.Get(), "!"));
  }
  EXPECT_EQ("hello there!", mosri_test::ReadFile(strPath));
  {
    File file(Open(strPath, CREATE_ALWAYS));  // replaces
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
  }
  // Nothing was written after the last open, so the empty content comes from CREATE_ALWAYS alone.
  EXPECT_EQ("", mosri_test::ReadFile(strPath));
}

TEST(FilesTest, ReportsFailures) {
  mosri_test::TempDir dir;
  SetLastError(0);
  // The temporary File is gone before GetLastError runs, but with an invalid handle its destructor
  // makes no call that could change the error.
  EXPECT_FALSE(File(Open(dir.File("missing.txt"), OPEN_EXISTING)).IsOpen());
  EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
  // CREATE_ALWAYS makes the file only, not the folders above it, so the error names the path and
  // not the file.
  EXPECT_FALSE(File(Open(dir.File("no\\folder\\x.txt"), CREATE_ALWAYS)).IsOpen());
  EXPECT_EQ((DWORD)ERROR_PATH_NOT_FOUND, GetLastError());
  EXPECT_FALSE(File(Open(dir.Path(), OPEN_EXISTING)).IsOpen());  // a folder
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());

  File file(Open(dir.File("x.txt"), CREATE_ALWAYS));
  ASSERT_TRUE(file.IsOpen());
  // With no high part given, the distance is a signed 32-bit number, so -1 from the beginning lies
  // before the start of the file.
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

  // Created with a forward slash and looked up below with a backslash, so both spellings must lead
  // to the same file.
  File file(Open(dir.File("sub/written.txt"), CREATE_ALWAYS));
  ASSERT_TRUE(file.IsOpen());
  EXPECT_TRUE(mosri_test::FileExists(dir.File("sub\\written.txt")));
}

TEST(FilesTest, CreatesOneFolderAtATime) {
  mosri_test::TempDir dir;
  dir.WriteText("plain.txt", "x");
  // The order of the rows matters: each runs on what the earlier ones left. The second "new" fails
  // because the first made it, and "new\inner" needs it as a parent.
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
    // The last error is compared only after a failure; a successful call is not held to any value.
    if (!c.bCreated) {
      EXPECT_EQ(c.dwError, GetLastError());
    }
  }
  EXPECT_EQ(0, _access(dir.File("new\\inner").c_str(), 0));
  // The failed "missing\inner" must not leave its parent behind.
  EXPECT_EQ(-1, _access(dir.File("missing").c_str(), 0));
  File file(Open(dir.File("new\\inner\\x.txt"), CREATE_ALWAYS));
  EXPECT_TRUE(file.IsOpen());
}

// What a path names, told without opening it for reading.
TEST(FilesTest, TellsWhatIsNoFile) {
  mosri_test::TempDir dir;
  mosri_test::Fifo fifo(dir.File("fifo"));
  // Without a real FIFO the row below would test nothing of the kind, so the test stops here.
  ASSERT_TRUE(fifo.Made());
  const struct {
    std::string strPath;
    const char* lpszKind;
  } cases[] = {
      {dir.WriteText("file.ini", "[s]\n"), nullptr},
      {dir.File("missing.ini"), nullptr},
      {dir.File("no\\folder\\missing.ini"), nullptr},
      {dir.Path(), "a folder"},
      {dir.MakeDir("sub") + "\\", "a folder"},
      {fifo.Path(), "a FIFO"},
      {mosri_test::NullDevice(), "a device"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const char* lpszKind = MosriNotAFile(c.strPath.c_str());
    // A null kind means nothing but a file was found, or nothing at all. It is turned into
    // "(file)" because a std::string cannot be built from a null pointer.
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
  // A missing file has the same stamp as a value-initialized structure, and so does a null path,
  // so a cache can start from an empty stamp.
  EXPECT_TRUE(MosriSameFileStamp(missing, MOSRI_FILE_STAMP{}));
  EXPECT_TRUE(MosriSameFileStamp(MosriFileStamp(nullptr), missing));

  dir.WriteText("x.ini", "[Log]\nDebugLevels=2\n");
  const MOSRI_FILE_STAMP written = MosriFileStamp(strPath.c_str());
  EXPECT_FALSE(MosriSameFileStamp(written, missing)) << "created";
  EXPECT_TRUE(MosriSameFileStamp(MosriFileStamp(strPath.c_str()), written)) << "left alone";
  // The stamp belongs to the file and not to the spelling of its path.
  EXPECT_TRUE(MosriSameFileStamp(MosriFileStamp(mosri_test::WindowsPath(strPath).c_str()), written));

  // The new text is one byte longer, 21 against 20, so the two versions differ in size even if
  // both writes get the same time.
  dir.WriteText("x.ini", "[Log]\nDebugLevels=23\n");
  EXPECT_FALSE(MosriSameFileStamp(MosriFileStamp(strPath.c_str()), written)) << "written anew";

  // The file has to go before a folder can take its name. remove is a C library call, so it gets
  // the path in the platform's own form.
  ASSERT_EQ(remove(mosri_test::NativePath(strPath).c_str()), 0);
  dir.MakeDir("x.ini");
  const MOSRI_FILE_STAMP folder = MosriFileStamp(strPath.c_str());
  // A folder must match neither earlier stamp, so replacing a file with a folder is seen as a
  // change and not as a missing file.
  EXPECT_FALSE(MosriSameFileStamp(folder, missing)) << "a folder";
  EXPECT_FALSE(MosriSameFileStamp(folder, written)) << "a folder";
}

}  // namespace
