// The packets of the exchange as the server sees them, written from the wire tables for the
// tests (not with the module's codec, so that a misreading cannot cancel itself out). The
// test factory's ciphers are identities, so bodies appear in clear.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "support/ByteWriter.h"

namespace authtest {

using mosri_test::Bytes;
using mosri_test::ByteWriter;

// --- Replies (server to client) ---

struct ReplyHead {
  uint16_t ushBusinessCode = 7;
  uint16_t ushSourceId = 0x1234;
  uint16_t ushDestinationId = 0x5678;
  uint32_t dwUin = 10001;
  uint32_t ulResult = 1;
};

// Reply 309. With ulResult 1, items holds chBlockHead, chItemCount and the items.
Bytes Reply309(const ReplyHead& head, const std::string& utf8Message, const Bytes& items = {});
// Reply 311 with the key (its bytes sent whatever ulResult is).
Bytes Reply311(const ReplyHead& head, const Bytes& sppKey, const std::string& utf8Message);

// A type-1 item of reply 309: three questions (ID, UTF-8 text), then chQuestionCount.
Bytes QuestionsItem(const uint16_t (&ids)[3], const std::string (&utf8Texts)[3], unsigned chQuestionCount);
// A type-4 item: nothing but its four leading bytes.
Bytes BareItem(unsigned chMbItemId);

// --- Requests (client to server) ---

struct RequestFrame {
  uint16_t ushBusinessCode = 7;
  uint32_t dwUin = 10001;
  Bytes GameSignature;
  uint16_t ushCommand = 308;
  uint16_t ushSourceId = 0xFFFF;
  uint16_t ushDestinationId = 0xFFFF;
  uint32_t dwTimestamp = 0;  // seconds since 1970, written little-endian
};

struct VerifyFields {
  uint32_t dwBusinessID = 0, dwOperationType = 0, dwSubOperatureType = 0, dwAppId = 0;
  Bytes ExtraData;
  uint32_t dwToUin = 0, dwMoney = 0;
};

Bytes Request308(const RequestFrame& frame, const VerifyFields& fields);
// Request 310; items are the wire items (type, K, content) after the item count.
Bytes Request310(const RequestFrame& frame, unsigned chItemCount, const Bytes& items);
// A wire item of request 310 for the given content.
Bytes AnswerItem(unsigned chMbItemId, const Bytes& content);

// Offset of the body's timestamp in a request packet with a signature of nSignatureLen.
inline size_t TimestampOffset(size_t nSignatureLen) { return 18 + nSignatureLen + 20; }
uint32_t ReadLittleEndian32(const unsigned char* p);

}  // namespace authtest
