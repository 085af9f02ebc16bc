/*
 * Refuses a path when the platform check names it as something other than a file.
 */
#include "tools/authhost/InputFile.h"

#include "platform/Win32.h"

bool CheckInputFile(const std::string& role, const std::string& path, std::string& error) {
  const char* kind = MosriNotAFile(path.c_str());
  if (!kind) return true;
  error = "the " + role + " " + path + " is " + kind + ", not a file";
  return false;
}
