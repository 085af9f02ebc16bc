// The accounts the server knows, read from an INI-like text file (UTF-8). One section per
// UIN holds the login key, the game signature it accepts, the security items it asks with
// their expected answers, and what a success or refusal says. docs/server.md has the format.
#pragma once

#include <stdint.h>

#include <array>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "server/codec/Crypto.h"
#include "server/codec/SecurityItem.h"

namespace authsrv {

struct Account {
  uint32_t dwUin = 0;
  std::array<uint8_t, 16> LoginKey{};
  // Derived from the login key once, when the account is read: every request needs both.
  CipherKey RequestKey{};
  CipherKey ReplyKey{};
  std::vector<uint8_t> GameSignature;
  std::vector<uint8_t> SppKey;
  std::string strSuccessMessage;
  std::string strRefuseMessage;
  uint32_t ulRefuseResult = 2;
  std::vector<SecurityItem> Items;
};

using AccountTable = std::map<uint32_t, Account>;

// Reads the whole file; on the first fault returns false with "NAME:LINE: what is wrong".
bool ParseAccounts(std::istream& in, const std::string& strName, AccountTable& accounts, std::string& error);
bool LoadAccounts(const std::string& strPath, AccountTable& accounts, std::string& error);

}  // namespace authsrv
