// Shared pieces of the wire suites: the key text, crafted reply blocks and bodies (written with
// the byte writer of the test support, not with the codec under test), the Trace line as the
// log binding of the codec writes it, and a sink that keeps copies of what it gets.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ByteWriter.h"
#include "wire/Records.h"

namespace wiretest {

using mosri_test::Bytes;
using mosri_test::ByteWriter;

extern const char kKeyText[];  // "Hex:" + 32 hex digits, as the component builds it

// A reply block as the server sends it through the identity cipher: the 18-byte header
// (nLength, or the block's own size when -1) and the body in clear.
Bytes ReplyBlock(uint16_t ushBusinessCode, const Bytes& body, int nLength = -1);

// The body head of a reply: command, IDs, account number, timestamp, result.
ByteWriter ReplyBody(unsigned nCommand, unsigned nSourceId, unsigned nDestinationId, uint32_t dwUin,
                     uint32_t ulResult);

// "[T<this thread>][M0][Trace]<text>": a line of the codec's log bindings, without its line feed.
std::string CodecTrace(const std::string& strText);

// Keeps a copy of every record delivered.
class RecordingSink : public IAuthReplySink {
 public:
  void OnVerifyInfo(const VerifyInfo* pInfo) override;
  void OnVerifyResult(const VerifyResult* pResult) override;
  int Deliveries() const { return int(infos.size() + results.size()); }

  std::vector<std::unique_ptr<VerifyInfo>> infos;
  std::vector<std::unique_ptr<VerifyResult>> results;
};

}  // namespace wiretest
