/*
 * Builds request packets byte by byte and takes replies apart again. A body starts with BodyHead
 * and gets its fields from Body308 or Body310; Packet then seals it and puts the clear header
 * before it. RequestNonce finds the nonce in that packet, and ReadReply needs it to open the
 * reply, so a caller has to keep the request it sent until the reply is read.
 */
#include "TestClient.h"

#include "server/codec/ByteReader.h"
#include "server/codec/Crypto.h"

namespace srvtest {

// Takes two digits a byte and drops an odd last digit; std::stoi throws on a pair it can't read as
// hex.
Bytes Hex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

Login SampleLogin10001() {
  Login l;
  l.dwUin = 10001;
  const Bytes key = Hex("00112233445566778899AABBCCDDEEFF");
  std::copy(key.begin(), key.end(), l.LoginKey.begin());
  l.GameSignature = Hex("47414D452D5349472D3130303031");
  l.ushBusinessCode = 7;
  return l;
}

Buf BodyHead(uint16_t ushCommand, uint16_t ushSourceId, uint16_t ushDestinationId, uint32_t dwUin,
             uint32_t dwTimestamp) {
  Buf b;
  b.U16(1)
      .U16(ushCommand)
      .U16(0)
      .U32(1)
      .U8(0)
      .U8(1)
      .U16(ushSourceId)
      .U16(ushDestinationId)
      .U32(dwUin)
      .U32LE(dwTimestamp);
  return b;
}

Bytes Body308(uint32_t dwUin, uint32_t dwBusinessID, uint32_t dwOperationType, const Bytes& extra) {
  Buf b = BodyHead(308, 0xFFFF, 0xFFFF, dwUin);
  b.U32(dwBusinessID).U32(dwOperationType).U32(3).U32(4).Data(extra).U32(5).U32(6);
  return b.b;
}

Bytes Body310(uint32_t dwUin, uint16_t ushSourceId, uint16_t ushDestinationId,
              const std::vector<Bytes>& items) {
  Buf b = BodyHead(310, ushSourceId, ushDestinationId, dwUin);
  // The count is one byte, so it holds for up to 255 items.
  b.U8(items.size());
  for (const Bytes& item : items) b.Raw(item);
  return b.b;
}

Bytes WithTimestamp(Bytes body, uint32_t dwTimestamp) {
  // The head puts the timestamp at bytes 20 to 23, low byte first: 0x5F000000 goes out as 00 00 00
  // 5F. The body must hold at least those 24 bytes.
  for (int i = 0; i < 4; ++i) body[20 + i] = static_cast<uint8_t>(dwTimestamp >> (8 * i));
  return body;
}

Bytes Item(uint8_t chType, const Bytes& content) {
  Buf b;
  b.U8(chType).U16(content.size()).Raw(content);
  return b.b;
}

Bytes Packet(const Login& login, const Bytes& plainBody) {
  const auto key = authsrv::DeriveKey(authsrv::KeyText(login.LoginKey), "request");
  Buf b;
  const size_t length = b.Mark16();
  b.U16(login.ushBusinessCode).U8(0x0B).U8(0x00).U32(1).U16(0xFFFF).U32(login.dwUin).U8(0x01);
  b.U8(login.GameSignature.size()).Raw(login.GameSignature).Raw(authsrv::Seal(key, plainBody));
  // The packet length counts itself.
  const size_t n = b.b.size();
  // Fill16 would count only what follows the length field, two bytes too few here, so the length
  // is written by hand.
  b.b[length - 2] = static_cast<uint8_t>(n >> 8);
  b.b[length - 1] = static_cast<uint8_t>(n);
  return b.b;
}

Bytes RequestNonce(const Login& login, const Bytes& request) {
  // 17 fixed bytes and the signature's length byte come before the signature, so the 14-byte
  // sample signature puts the sealed body at 32.
  const size_t nAt = 18 + login.GameSignature.size();
  if (request.size() < nAt + authsrv::kNonceBytes) return Bytes();
  return Bytes(request.begin() + static_cast<long>(nAt),
               request.begin() + static_cast<long>(nAt) + authsrv::kNonceBytes);
}

bool ReadReply(const Bytes& packet, const Bytes& request, const Login& login, Reply& reply) {
  authsrv::ByteReader r(packet);
  if (!r.ReadU16(reply.ushLength) || !r.ReadU16(reply.ushBusinessCode) || !r.Skip(8) ||
      !r.ReadU32(reply.dwHeaderUin) || !r.Skip(2))
    return false;
  // The reads above took 2+2+8+4+2 = 18 bytes, so the packet is long enough for this copy and
  // size() - 18 below can't wrap.
  reply.Header.assign(packet.begin(), packet.begin() + 18);
  const auto key = authsrv::DeriveKey(authsrv::KeyText(login.LoginKey), "reply");
  const Bytes nonce = RequestNonce(login, request);
  if (nonce.empty()) return false;
  auto plain = authsrv::Open(key, packet.data() + 18, packet.size() - 18, nonce.data(), nonce.size());
  if (!plain) return false;
  reply.Plain = *plain;
  authsrv::ByteReader b(reply.Plain);
  uint16_t n = 0;
  uint8_t after = 0;
  if (!b.Skip(2) || !b.ReadU16(reply.ushCommand) || !b.Skip(8) || !b.ReadU16(reply.ushSourceId) ||
      !b.ReadU16(reply.ushDestinationId) || !b.ReadU32(reply.dwUin) || !b.Skip(4) ||
      !b.ReadU32(reply.ulResult))
    return false;
  if (reply.ushCommand == 311 && (!b.ReadU8(after) || !b.ReadU16(n) || !b.ReadBytes(n, reply.SppKey)))
    return false;
  if (!b.ReadU16(n) || !b.ReadText(n, reply.strMessage)) return false;
  // A 311 has to end exactly after one more byte; for another command the rest is kept unread in
  // Items.
  if (reply.ushCommand == 311) return b.ReadU8(after) && b.AtEnd();
  return b.ReadBytes(b.Left(), reply.Items);
}

std::vector<Bytes> RightAnswers10001() {
  Buf questions;
  questions.U8(3).U16(101).Short("王芳").U16(102).Short("北京").U16(103).Short("李老师");
  Buf texts;
  texts.Short("6789");
  Buf card;  // coordinate form: mode, rows, columns, the 6-byte area, coordinate, no data
  card.U8(0).U8(3).U8(2).Str("482915").Short("A1B2C3").Data({});
  Buf raw;
  raw.U8(1).Data(Hex("A1B2C3D4"));
  Buf text;
  text.Short("888888");
  return {Item(1, questions.b), Item(2, texts.b), Item(3, card.b), Item(3, raw.b), Item(4, text.b)};
}

}  // namespace srvtest
