// The scripted results of the test factory, with their defaults; Reset restores this record.
#pragma once

#include <set>
#include <string>

#include "mosri/Win32Types.h"

namespace testfactory {

struct Knobs {
  std::set<int> lstRefusedIds;
  bool bFactoryExportNull = false;
  int nReleaseInstanceResult = 1;
  int nLoadServerListResult = 1;
  int nConnectResult = 1;
  int nReconnectResult = 1;
  int nSendResult = 1;
  DWORD dwDebugFlags = 0;
  DWORD dwFileFlags = 0;
  int nOpenKeyResult = 0;
  int nQueryValueResult = 0;
  std::string strRootPath;
  int nRequestCipherSize = -1;  // -1: identity
  int nReplyCipherSize = -1;
};

}  // namespace testfactory
