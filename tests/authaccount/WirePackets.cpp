#include "WirePackets.h"

namespace authtest {

namespace {

// The outer header (L patched at the end) followed by the body in clear.
Bytes Frame(uint16_t ushBusinessCode, uint32_t dwUin, const Bytes& signature, const Bytes& body,
            bool bWithSignature) {
  ByteWriter w;
  // These fields take 17 bytes and the signature length one more, so the body starts at 18 plus
  // the signature, as TimestampOffset assumes.
  w.U16(0).U16(ushBusinessCode).U8(0x0B).U8(0x00).U32(1).U16(0xFFFF).U32(dwUin).U8(0x01);
  if (bWithSignature) {
    w.U8(unsigned(signature.size())).Raw(signature);
  } else {
    w.U8(0);
  }
  w.Raw(body);
  Bytes packet = w.Get();
  // The length is big-endian and counts its own two bytes: a 300-byte packet starts 01 2C.
  packet[0] = static_cast<unsigned char>(packet.size() >> 8);
  packet[1] = static_cast<unsigned char>(packet.size());
  return packet;
}

ByteWriter ReplyBodyHead(const ReplyHead& head, unsigned ushCommand) {
  ByteWriter w;
  w.U16(1).U16(ushCommand).U16(0).U32(1).U8(0).U8(1);
  w.U16(head.ushSourceId).U16(head.ushDestinationId).U32(head.dwUin).U32(0).U32(head.ulResult);
  return w;
}

ByteWriter RequestBodyHead(const RequestFrame& frame, uint32_t dwBodyUin) {
  ByteWriter w;
  w.U16(1).U16(frame.ushCommand).U16(0).U32(1).U8(0).U8(1);
  w.U16(frame.ushSourceId).U16(frame.ushDestinationId).U32(dwBodyUin);
  w.U32LittleEndian(frame.dwTimestamp);
  return w;
}

}  // namespace

Bytes Reply309(const ReplyHead& head, const std::string& utf8Message, const Bytes& items) {
  ByteWriter body = ReplyBodyHead(head, 309);
  body.Text16(utf8Message).Raw(items);
  return Frame(head.ushBusinessCode, head.dwUin, {}, body.Get(), false);
}

Bytes Reply311(const ReplyHead& head, const Bytes& sppKey, const std::string& utf8Message) {
  ByteWriter body = ReplyBodyHead(head, 311);
  body.U8(0).U16(unsigned(sppKey.size())).Raw(sppKey).Text16(utf8Message).U8(0);
  return Frame(head.ushBusinessCode, head.dwUin, {}, body.Get(), false);
}

Bytes QuestionsItem(const uint16_t (&ids)[3], const std::string (&utf8Texts)[3], unsigned chQuestionCount) {
  ByteWriter w;
  w.U8(1).U8(0).U16(0);
  for (int j = 0; j < 3; ++j) w.U16(ids[j]).Text8(utf8Texts[j]);
  w.U8(chQuestionCount);
  return w.Get();
}

Bytes BareItem(unsigned chMbItemId) { return ByteWriter().U8(chMbItemId).U8(0).U16(0).Get(); }

Bytes Request308(const RequestFrame& frame, const VerifyFields& fields) {
  ByteWriter body = RequestBodyHead(frame, frame.dwUin);
  body.U32(fields.dwBusinessID).U32(fields.dwOperationType).U32(fields.dwSubOperatureType);
  // Later fields shift with the extra data: 10 bytes of it start at body offset 42 and put dwToUin
  // at 52.
  body.U32(fields.dwAppId).U16(unsigned(fields.ExtraData.size())).Raw(fields.ExtraData);
  body.U32(fields.dwToUin).U32(fields.dwMoney);
  return Frame(frame.ushBusinessCode, frame.dwUin, frame.GameSignature, body.Get(), true);
}

Bytes Request310(const RequestFrame& frame, unsigned chItemCount, const Bytes& items) {
  ByteWriter body = RequestBodyHead(frame, frame.dwUin);
  body.U8(chItemCount).Raw(items);
  return Frame(frame.ushBusinessCode, frame.dwUin, frame.GameSignature, body.Get(), true);
}

Bytes AnswerItem(unsigned chMbItemId, const Bytes& content) {
  // The length covers the content only, so 5 bytes of content make an 8-byte item.
  return ByteWriter().U8(chMbItemId).U16(unsigned(content.size())).Raw(content).Get();
}

uint32_t ReadLittleEndian32(const unsigned char* p) {
  // Each byte is widened before its shift, so a high top byte cannot overflow a signed int.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace authtest
