// Shared pieces of the wire suites: a byte writer for expected packets and crafted replies
// (written from the wire tables, not with the codec under test), the key text, the Trace line
// as the log binding of the codec writes it, and a sink that keeps copies of what it gets.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "wire/Records.h"

namespace wiretest {

typedef std::vector<unsigned char> Bytes;

extern const char kKeyText[];  // "Hex:" + 32 hex digits, as the component builds it

// Appends big-endian numbers (and one little-endian form) and raw bytes.
class ByteWriter {
 public:
  ByteWriter& U8(unsigned v);
  ByteWriter& U16(unsigned v);
  ByteWriter& U32(uint32_t v);
  ByteWriter& U32LittleEndian(uint32_t v);
  ByteWriter& Raw(const void* pData, size_t nLen);
  ByteWriter& Raw(const Bytes& data) { return Raw(data.data(), data.size()); }
  ByteWriter& Raw(const std::string& text) { return Raw(text.data(), text.size()); }
  ByteWriter& Zeros(size_t n) { return Raw(Bytes(n)); }
  // A text behind a 1-byte or 2-byte count of its bytes.
  ByteWriter& Text8(const std::string& text) { return U8(unsigned(text.size())).Raw(text); }
  ByteWriter& Text16(const std::string& text) { return U16(unsigned(text.size())).Raw(text); }
  const Bytes& Get() const { return bytes_; }

 private:
  Bytes bytes_;
};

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
