// What a client does, built by hand for the server's tests: requests 308 and 310 laid out
// field by field, sealed with the request key, and a reader for replies 309 and 311 that opens
// a reply only for the request it answers. Kept
// apart from the server's own codec so that the tests check it against the format.
#pragma once

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

namespace srvtest {

using Bytes = std::vector<uint8_t>;

// Appends big-endian fields; Mark/Fill patch a length once its content is written.
struct Buf {
  Bytes b;
  Buf& U8(unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Buf& U16(unsigned v) { return U8(v >> 8).U8(v); }
  Buf& U32(uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
  Buf& U32LE(uint32_t v) { return U8(v).U8(v >> 8).U8(v >> 16).U8(v >> 24); }
  Buf& Raw(const Bytes& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  Buf& Str(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Buf& Short(const std::string& s) { return U8(s.size()).Str(s); }  // T and the text
  Buf& Data(const Bytes& d) { return U16(d.size()).Raw(d); }        // D and the bytes
  size_t Mark16() {
    U16(0);
    return b.size();
  }
  Buf& Fill16(size_t mark) {
    const size_t n = b.size() - mark;
    b[mark - 2] = static_cast<uint8_t>(n >> 8);
    b[mark - 1] = static_cast<uint8_t>(n);
    return *this;
  }
};

Bytes Hex(const std::string& hex);

struct Login {
  uint32_t dwUin = 0;
  std::array<uint8_t, 16> LoginKey{};
  Bytes GameSignature;
  uint16_t ushBusinessCode = 0;
};

// The sample account 10001 of samples/accounts.ini.
Login SampleLogin10001();

// The body head both requests share (command, IDs, UIN, timestamp).
Buf BodyHead(uint16_t ushCommand, uint16_t ushSourceId, uint16_t ushDestinationId, uint32_t dwUin,
             uint32_t dwTimestamp = 0x5F000000);
// A whole request 308 body with the given operation fields.
Bytes Body308(uint32_t dwUin, uint32_t dwBusinessID = 1, uint32_t dwOperationType = 2,
              const Bytes& extra = {});
// A request 310 body: head with the IDs, then the count and the items as given.
Bytes Body310(uint32_t dwUin, uint16_t ushSourceId, uint16_t ushDestinationId,
              const std::vector<Bytes>& items);
// The body with another timestamp (the client's clock).
Bytes WithTimestamp(Bytes body, uint32_t dwTimestamp);
// One answered item on the wire: type, K, content.
Bytes Item(uint8_t chType, const Bytes& content);

// The framed packet: header with the signature, body sealed with the request key.
Bytes Packet(const Login& login, const Bytes& plainBody);

struct Reply {
  uint16_t ushLength = 0, ushBusinessCode = 0;
  uint32_t dwHeaderUin = 0;
  Bytes Header;  // the 18 clear bytes
  Bytes Plain;   // the deciphered body
  uint16_t ushCommand = 0, ushSourceId = 0, ushDestinationId = 0;
  uint32_t dwUin = 0, ulResult = 0;
  Bytes SppKey;  // 311
  std::string strMessage;
  Bytes Items;  // 309 with result 1: everything after the message
};

// The nonce of a request built by Packet: the first bytes of its sealed body.
Bytes RequestNonce(const Login& login, const Bytes& request);

// Reads a reply to the request as a client would: its body opens only with the request's
// nonce as associated data. False when it does not decipher or is cut short.
bool ReadReply(const Bytes& packet, const Bytes& request, const Login& login, Reply& reply);

// The right answers of account 10001, item by item, as a client sends them.
std::vector<Bytes> RightAnswers10001();

}  // namespace srvtest
