#include "tools/authhost/Options.h"

#include <stdlib.h>
#include <string.h>

#include "tools/authhost/Text.h"

// The defaults and limits quoted here repeat values held in HostOptions and in the parser, such as
// 120000 ms and 258 bytes, so a change to one needs the other.
const char kHostUsage[] =
    "Usage: authhost --login FILE --business-id N --operation-type N [options]\n"
    "\n"
    "Runs one account-security verification the way a game client does: loads MosFact.dll,\n"
    "creates AuthAccount (component 1250), asks the server which checks the operation needs,\n"
    "shows the security items and sends the answers, then prints the verdict and the\n"
    "signature key.\n"
    "\n"
    "Login and operation:\n"
    "  --login FILE            INI file with section [login]: uin, login_key (32 hex digits),\n"
    "                          game_signature (hex, 1 to 128 bytes). Kept out of the command\n"
    "                          line so the key does not show in the process list.\n"
    "  --business-code N       business code of every request (default 0)\n"
    "  --business-id N         operation: business ID\n"
    "  --operation-type N      operation: type\n"
    "  --sub-type N            operation: sub-operation type (default 0)\n"
    "  --app-id N              operation: application ID (default 0)\n"
    "  --to-uin N              operation: target account (default 0)\n"
    "  --money N               operation: amount (default 0)\n"
    "  --extra-data HEX        operation: extra data, at most 258 bytes\n"
    "\n"
    "Framework and server:\n"
    "  --factory PATH          MosFact.dll to load (default: found through Mosri.ini beside\n"
    "                          authhost, as the module finds it)\n"
    "  --registry PATH         component registry INI (default: Mosri.ini beside authhost)\n"
    "  --server-list PATH      server-list XML (default: config\\OndiSvrs.xml under the root path)\n"
    "  --connect-timeout MS    limit of one connect attempt (default: the TCP client's, 3000)\n"
    "  --wait MS               give up after this long without a verdict (default 120000)\n"
    "\n"
    "Answers and output:\n"
    "  --answers FILE          answers for scripts (UTF-8), one per line:\n"
    "                            ITEM = text          text, coordinate card (ITEM counts from 1)\n"
    "                            ITEM.Q = text        answer to question Q of a questions item\n"
    "                            ITEM.data = HEX      data bytes of a card item\n"
    "                          without it the answers are asked at the terminal\n"
    "  --json                  one JSON object per event on standard output\n"
    "  --help                  this text\n"
    "\n"
    "Exit codes: 0 verified, 1 refused by the server, 2 time-out, 3 connection failure,\n"
    "4 set-up or request failure, 64 bad usage.\n";

namespace {

// Base 0 lets the prefix choose the notation: "10" is ten, "0x10" is 16 and "010" is 8. The value
// is written only on success.
bool ParseNumber(const char* text, uint32_t max, uint32_t& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  unsigned long long v = strtoull(text, &end, 0);
  // strtoull accepts a minus sign and wraps the result, so "-18446744073709551615" would come out
  // as 1 without the sign test. A number too large for 64 bits comes back as the maximum, which
  // exceeds every 32-bit limit.
  if (*end != '\0' || v > max || text[0] == '-') return false;
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool ParseHostOptions(int argc, char** argv, HostOptions& o, std::string& error) {
  bool haveBusinessId = false, haveOperationType = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o.bHelp = true;
      return true;
    }
    if (arg == "--json") {
      o.bJson = true;
      continue;
    }
    if (i + 1 >= argc) {
      error = "missing value after " + arg;
      return false;
    }
    const char* value = argv[++i];
    uint32_t n = 0;
    auto number = [&](uint32_t max, uint32_t& out) {
      if (ParseNumber(value, max, n)) {
        out = n;
        return true;
      }
      error = "bad number for " + arg + ": " + value;
      return false;
    };
    if (arg == "--login") o.strLoginFile = value;
    else if (arg == "--factory") o.strFactory = value;
    else if (arg == "--registry") o.strRegistry = value;
    else if (arg == "--server-list") o.strServerList = value;
    else if (arg == "--answers") o.strAnswers = value;
    else if (arg == "--business-code") {
      uint32_t c = 0;
      if (!number(0xFFFF, c)) return false;
      o.ushBusinessCode = static_cast<uint16_t>(c);
    } else if (arg == "--business-id") {
      if (!number(0xFFFFFFFFu, o.dwBusinessID)) return false;
      haveBusinessId = true;
    } else if (arg == "--operation-type") {
      if (!number(0xFFFFFFFFu, o.dwOperationType)) return false;
      haveOperationType = true;
    } else if (arg == "--sub-type") {
      if (!number(0xFFFFFFFFu, o.dwSubOperatureType)) return false;
    } else if (arg == "--app-id") {
      if (!number(0xFFFFFFFFu, o.dwAppId)) return false;
    } else if (arg == "--to-uin") {
      if (!number(0xFFFFFFFFu, o.dwToUin)) return false;
    } else if (arg == "--money") {
      if (!number(0xFFFFFFFFu, o.dwMoney)) return false;
    } else if (arg == "--connect-timeout") {
      if (!number(600000, o.dwConnectTimeoutMs)) return false;
    } else if (arg == "--wait") {
      if (!number(86400000, o.dwWaitMs)) return false;
    } else if (arg == "--extra-data") {
      if (!HexDecode(value, o.ExtraData) || o.ExtraData.size() > 258) {
        error = "--extra-data takes at most 258 bytes as hex digits";
        return false;
      }
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (o.strLoginFile.empty()) {
    error = "--login FILE is required";
    return false;
  }
  if (!haveBusinessId || !haveOperationType) {
    error = "--business-id and --operation-type are required";
    return false;
  }
  return true;
}
