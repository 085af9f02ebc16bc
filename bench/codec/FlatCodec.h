// The reference codec of the benchmark: the same packets as the module's EncodeRequest and
// ParseReply, written the shortest way: straight-line writes into a preallocated buffer and
// straight-line bounded reads, texts converted with the same platform functions, no cipher
// (the identity cipher of the benchmark leaves the body as it is), no log lines.
#pragma once

#include <stddef.h>

#include "wire/Records.h"

namespace bench {

// Write the whole packet into pOut; its length, or 0 when it does not fit or a field is out
// of range. The timestamp is the current time, as in the module.
int FlatEncodeVerify(const VerifyRequest& record, unsigned char* pOut, size_t nCapacity);
int FlatEncodeAnswer(const AnswerRequest& record, unsigned char* pOut, size_t nCapacity);

// Reads a reply block with a clear body: the packet length L and the command delivered
// (309 fills info, 311 fills result, anything else neither), or 0 when malformed.
struct FlatReply {
  int nCommand = 0;
  VerifyInfo* pInfo;
  VerifyResult* pResult;
};
int FlatParseReply(const unsigned char* pBlock, int nBlockLength, FlatReply& reply);

}  // namespace bench
