// The module's side of the framework's log facility.
//
// CONTRACT (used by wire/, protocol/ and authaccount/; keep it):
//   TLogBinding log(0);          // registers with an already-loaded MosFact.dll, if any
//   log.Trace("fmt %d", x);      // "[T<tid>][M<id>][Trace]<text>\n" as the factory decides
//   log.Error("fmt %d", x);
//   int FormatBounded(char* buf, int cap, int allowTruncation, const char* fmt, ...);
#pragma once

#include "mosri/Factory.h"
