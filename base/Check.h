// MOSRI_ASSERT(cond): an invariant that the code relies on. Checked in every build, release
// included: each one stands where a broken invariant would otherwise read or write out of
// bounds or lose an entry silently, and costs a compare on paths that are not hot. A failure
// writes "Mosri[Fatal]: <file>:<line>: <cond>" to the debugger output and aborts.
#pragma once

[[noreturn]] void MosriAssertFailed(const char* lpszFile, int nLine, const char* lpszCondition);

#define MOSRI_ASSERT(cond) ((cond) ? static_cast<void>(0) : MosriAssertFailed(__FILE__, __LINE__, #cond))
