#include "base/Check.h"

#include <stdlib.h>

#include "base/DebugOutput.h"

void MosriAssertFailed(const char* lpszFile, int nLine, const char* lpszCondition) {
  DebugOutput("Mosri[Fatal]: %s:%d: %s\n", lpszFile, nLine, lpszCondition);
  abort();
}
