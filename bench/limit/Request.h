// One request packet read in place: its clear frame, then its body opened with the account's
// request cipher (the frame's bytes are overwritten with the plaintext), then what the decision
// needs: the command, the IDs, the timestamp, the nonce and, for a request 310, whether the
// answers are right.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>

#include "bench/common/Gcm.h"
#include "bench/limit/Accounts.h"
#include "bench/limit/AnswerMatch.h"

namespace bench::limit {

struct Request {
  Account* pAccount = nullptr;
  uint16_t ushBusinessCode = 0;
  uint16_t ushCommand = 0;
  uint16_t ushSourceId = 0;
  uint16_t ushDestinationId = 0;
  uint32_t dwTimestamp = 0;
  bool bSignatureAccepted = false;
  Answers answers = Answers::kWrong;  // a request 310's
  std::array<uint8_t, kGcmNonce> nonce{};
};

enum class Opened { kOk, kMalformed, kUnknownUin, kUndeciphered };

// pFrame: one whole packet, its length prefix included.
Opened OpenRequest(uint8_t* pFrame, size_t nFrame, Accounts& accounts, Request& out);

}  // namespace bench::limit
