/*
 * Routes every MosriTickCount read through a replaceable function pointer, falling back to
 * GetTickCount while it is null.
 */
#include "protocol/Clock.h"

#include "platform/Win32.h"

namespace {
TTickSource g_pfnTickSource = nullptr;
}

DWORD MosriTickCount() { return g_pfnTickSource ? g_pfnTickSource() : GetTickCount(); }

TTickSource SetTickSource(TTickSource pfnSource) {
  TTickSource pfnPrevious = g_pfnTickSource;
  g_pfnTickSource = pfnSource;
  return pfnPrevious;
}
