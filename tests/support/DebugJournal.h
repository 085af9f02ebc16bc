// The process-wide record behind DebugCapture: opened by the first live capture, closed by
// the last. Offsets are byte positions in the concatenated debugger output.
#pragma once

#include <stddef.h>

#include <string>

namespace mosri_test {

void DebugJournalOpen();
void DebugJournalClose();
// Bytes recorded so far.
size_t DebugJournalSize();
// The bytes from nStart to the end.
std::string DebugJournalFrom(size_t nStart);

}  // namespace mosri_test
