// The module's diagnostics ("Mosri[Error]", "[Mosri_Error]"): to the debugger output only.
#pragma once

enum { MOSRI_DEBUG_LINE_CHARS = 1023 };

// Formats at most 1023 characters into a zero-filled buffer and hands it to
// OutputDebugStringA. Longer output is cut.
void DebugOutput(const char* lpszFormat, ...) __attribute__((format(printf, 1, 2)));
