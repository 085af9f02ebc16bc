// Command line of authhost.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct HostOptions {
  std::string strFactory;     // MosFact.dll to load; empty: the "Mosri.ini" chain
  std::string strRegistry;    // component registry handed to CreateInstance; empty: default
  std::string strServerList;  // server-list file for SetFreePath; empty: the component's default
  std::string strLoginFile;   // uin, login key and game signature
  std::string strAnswers;     // answers file; empty: ask at the terminal
  uint16_t ushBusinessCode = 0;
  uint32_t dwBusinessID = 0;
  uint32_t dwOperationType = 0;
  uint32_t dwSubOperatureType = 0;
  uint32_t dwAppId = 0;
  uint32_t dwToUin = 0;
  uint32_t dwMoney = 0;
  std::vector<unsigned char> ExtraData;
  uint32_t dwConnectTimeoutMs = 0;  // 0: the TCP client's default
  uint32_t dwWaitMs = 120000;       // the host gives up pumping after this
  bool bJson = false;
  bool bHelp = false;
};

// Fills options from argv; false with a message in error for bad usage.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);

extern const char kHostUsage[];
