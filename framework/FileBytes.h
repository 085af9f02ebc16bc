// Reads a whole (small) file named in Windows form, on both targets.
#pragma once

#include <stddef.h>

#include <string>

namespace mosfact {

enum { MAX_CONFIG_FILE_BYTES = 1 << 20 };

// False when the file cannot be opened or read, or is larger than nMaxBytes.
bool ReadFileBytes(const char* lpszPath, size_t nMaxBytes, std::string& bytes);

}  // namespace mosfact
