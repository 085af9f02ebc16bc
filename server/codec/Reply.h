// Replies 309 (the checks to pass) and 311 (the verdict): the clear body the server builds
// and the frame around the sealed body. A reply carries no game signature: byte 17 is 0 and
// the sealed body starts at offset 18.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "server/codec/SecurityItem.h"

namespace authsrv {

enum : uint32_t { kResultVerified = 0, kResultQuestions = 1 };

struct ReplyHead {
  uint16_t ushCommand = 0;
  uint16_t ushSourceId = kNoId;
  uint16_t ushDestinationId = kNoId;
  uint32_t dwUin = 0;
  uint32_t dwTimestamp = 0;
  uint32_t ulResult = 0;
};

// Each returns nothing when a field exceeds what its length can count (the accounts file
// keeps every value within its limits, so this guards other callers).

// Reply 309: head, message, and the items when ulResult is 1.
std::vector<uint8_t> EncodeVerifyInfoBody(const ReplyHead& head, const std::string& strMessage,
                                          const std::vector<SecurityItem>& items);
// Reply 311: head, the signature key (empty unless verified), message.
std::vector<uint8_t> EncodeVerifyResultBody(const ReplyHead& head, const std::vector<uint8_t>& sppKey,
                                            const std::string& strMessage);
std::vector<uint8_t> FrameReply(uint16_t ushBusinessCode, uint32_t dwUin,
                                const std::vector<uint8_t>& sealedBody);

}  // namespace authsrv
