#include "support/FileChanges.h"

#include <stdio.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "platform/Win32.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace mosri_test {
namespace {

const char kBefore[] = "[Log]\nDebugLevels=2\n";
const char kAfter[] = "[Log]\nDebugLevels=3\n";  // the same size

fs::path Native(const TempDir& dir, const char* lpszName) { return NativePath(dir.File(lpszName)); }

void Prepare(const TempDir& dir) { dir.WriteText("conf\\Mosri.ini", kBefore); }

// Overwrites the bytes of an existing file without truncating it.
void WriteInPlace(const fs::path& file, const char* lpszText) {
  FILE* pFile = fopen(file.string().c_str(), "r+b");
  if (pFile == nullptr) throw std::runtime_error("cannot open " + file.string());
  fputs(lpszText, pFile);
  fclose(pFile);
}

// The write time set to a whole second, and the rewrite 250 ms into that second: a stamp of
// whole seconds would not tell them apart.
fs::file_time_type WholeSecondOf(const fs::path& file) {
  return fs::file_time_type(
      std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file).time_since_epoch()));
}

void PrepareInSecond(const TempDir& dir) {
  Prepare(dir);
  const fs::path file = Native(dir, "conf\\Mosri.ini");
  fs::last_write_time(file, WholeSecondOf(file) - std::chrono::seconds(10));
}

// Moves the write time 250 ms on. The C library of the Windows build sets file times in whole
// seconds, so there the file's own time is moved.
void MoveWriteTimeWithinSecond(const fs::path& file) {
#ifdef _WIN32
  HANDLE hFile = CreateFileW(file.wstring().c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + file.string());
  FILETIME written;
  GetFileTime(hFile, nullptr, nullptr, &written);
  ULARGE_INTEGER time;
  time.LowPart = written.dwLowDateTime;
  time.HighPart = written.dwHighDateTime;
  time.QuadPart += 2500000;  // 100-ns units
  written.dwLowDateTime = time.LowPart;
  written.dwHighDateTime = time.HighPart;
  const BOOL bSet = SetFileTime(hFile, nullptr, nullptr, &written);
  CloseHandle(hFile);
  if (!bSet) throw std::runtime_error("cannot set the time of " + file.string());
#else
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::milliseconds(250));
#endif
}

void WriteInSecond(const TempDir& dir) {
  const fs::path file = Native(dir, "conf\\Mosri.ini");
  const fs::file_time_type second = fs::last_write_time(file);
  WriteInPlace(file, kAfter);
  fs::last_write_time(file, second);
  MoveWriteTimeWithinSecond(file);
}

void RenameOver(const TempDir& dir) {
  dir.WriteText("conf\\new.ini", kAfter);
  fs::rename(Native(dir, "conf\\new.ini"), Native(dir, "conf\\Mosri.ini"));
}

void Delete(const TempDir& dir) { fs::remove(Native(dir, "conf\\Mosri.ini")); }

void PrepareFolderOnly(const TempDir& dir) { dir.MakeDir("conf"); }

void Create(const TempDir& dir) { dir.WriteText("conf\\Mosri.ini", kAfter); }

void ReplaceFolder(const TempDir& dir) {
  fs::rename(Native(dir, "conf"), Native(dir, "conf.old"));
  dir.WriteText("conf\\Mosri.ini", kAfter);
}

void WriteOtherFile(const TempDir& dir) {
  dir.WriteText("conf\\other.log", "a line\n");
  dir.WriteText("conf\\other.log", "another line\n");
}

#ifndef _WIN32
// conf is a link to a, which holds the file; b holds another.
void PrepareLink(const TempDir& dir) {
  dir.WriteText("a\\Mosri.ini", kBefore);
  dir.WriteText("b\\Mosri.ini", kAfter);
  fs::create_directory_symlink("a", Native(dir, "conf"));
}

void RepointLink(const TempDir& dir) {
  fs::create_directory_symlink("b", Native(dir, "conf.new"));
  fs::rename(Native(dir, "conf.new"), Native(dir, "conf"));
}

// conf is a link to real/a: a folder the link leads through, not on the path as named.
void PrepareLinkThrough(const TempDir& dir) {
  dir.WriteText("real\\a\\Mosri.ini", kBefore);
  fs::create_directory_symlink("real/a", Native(dir, "conf"));
}

void ReplaceFolderBehindLink(const TempDir& dir) {
  fs::rename(Native(dir, "real"), Native(dir, "real.old"));
  dir.WriteText("real\\a\\Mosri.ini", kAfter);
}

// The file has a second name in another folder.
void PrepareHardLink(const TempDir& dir) {
  Prepare(dir);
  dir.MakeDir("other");
  fs::create_hard_link(Native(dir, "conf\\Mosri.ini"), Native(dir, "other\\Mosri.ini"));
}

void WriteThroughHardLink(const TempDir& dir) { WriteInPlace(Native(dir, "other\\Mosri.ini"), kAfter); }
#endif

}  // namespace

std::string ChangedFile(const TempDir& dir) { return dir.File("conf\\Mosri.ini"); }

const std::vector<FileChange>& FileChanges() {
  static const std::vector<FileChange> s_changes = {
      {"written in place, same size, same second", PrepareInSecond, WriteInSecond, 2, 3, true},
      {"another renamed over it", Prepare, RenameOver, 2, 3, true},
      {"deleted", Prepare, Delete, 2, 1, true},
      {"created where it was missing", PrepareFolderOnly, Create, 1, 3, true},
      {"its folder renamed and another put in its place", Prepare, ReplaceFolder, 2, 3, true},
      {"another file written in its folder", Prepare, WriteOtherFile, 2, 2, false},
#ifndef _WIN32
      {"a symbolic link on the way pointed elsewhere", PrepareLink, RepointLink, 2, 3, true},
      {"a folder behind a link replaced", PrepareLinkThrough, ReplaceFolderBehindLink, 2, 3, true},
      {"written through another hard link", PrepareHardLink, WriteThroughHardLink, 2, 3, true},
#endif
  };
  return s_changes;
}

}  // namespace mosri_test
