// The one clock of the protocol handler and the auth account component: every tick count
// they read (time limits and the times in their log lines) comes from MosriTickCount, so a
// test can run them on a controlled clock.
#pragma once

#include "mosri/Win32Types.h"

// Milliseconds, 32 bits, wrapping: GetTickCount unless a test installed its own source.
DWORD MosriTickCount();

typedef DWORD (*TTickSource)();
// Installs pfnSource (null restores GetTickCount) and returns the previous one. For tests.
TTickSource SetTickSource(TTickSource pfnSource);

// The tick count as the log lines print it ("%d").
inline int TickForLog() { return static_cast<int>(MosriTickCount()); }
