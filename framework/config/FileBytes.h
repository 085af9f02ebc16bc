// Reads a whole (small) file named in Windows form, on both targets.
#pragma once

#include <stddef.h>

#include <string>

namespace mosfact {

enum { MAX_CONFIG_FILE_BYTES = 1 << 20 };

// False, with why the path was refused ("is a FIFO, not a file", "cannot be read", "is larger
// than N bytes"), when the path names no regular file, the file cannot be read or it is larger
// than nMaxBytes. A FIFO, a device or a folder is refused before anything is opened.
bool ReadFileBytes(const char* lpszPath, size_t nMaxBytes, std::string& bytes, std::string& strWhy);

}  // namespace mosfact
