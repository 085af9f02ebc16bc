#include "server/codec/Request.h"

#include "server/codec/ByteReader.h"
#include "server/codec/Crypto.h"

namespace authsrv {
namespace {

// Fields that always hold the same value in this format.
template <class T, class ReadFn>
bool Expect(ByteReader& r, ReadFn read, T want, const char* what, std::string& error) {
  T v = 0;
  if (!(r.*read)(v)) {
    error = std::string("truncated at ") + what;
    return false;
  }
  if (v != want) {
    error = std::string("unexpected ") + what + " " + std::to_string(v);
    return false;
  }
  return true;
}
bool Expect8(ByteReader& r, uint8_t want, const char* what, std::string& error) {
  return Expect<uint8_t>(r, &ByteReader::ReadU8, want, what, error);
}
bool Expect16(ByteReader& r, uint16_t want, const char* what, std::string& error) {
  return Expect<uint16_t>(r, &ByteReader::ReadU16, want, what, error);
}
bool Expect32(ByteReader& r, uint32_t want, const char* what, std::string& error) {
  return Expect<uint32_t>(r, &ByteReader::ReadU32, want, what, error);
}

// A 1-byte length and that many bytes of text.
bool ReadShortText(ByteReader& r, std::string& text) {
  uint8_t n = 0;
  return r.ReadU8(n) && r.ReadText(n, text);
}

// A 2-byte length and that many bytes.
bool ReadData(ByteReader& r, std::vector<uint8_t>& data) {
  uint16_t n = 0;
  return r.ReadU16(n) && r.ReadBytes(n, data);
}

bool ParseQuestions(ByteReader& r, AnsweredItem& item) {
  uint8_t count = 0;
  if (!r.ReadU8(count)) return false;
  for (int j = 0; j < count; ++j) {
    AnsweredQuestion q;
    if (!r.ReadU16(q.ushQuestionId) || !ReadShortText(r, q.strAnswer)) return false;
    item.Questions.push_back(std::move(q));
  }
  return true;
}

bool ParseCard(ByteReader& r, AnsweredItem& item) {
  if (!r.ReadU8(item.chMode)) return false;
  if (item.chMode != 0) return ReadData(r, item.Data);
  std::string area;
  if (!r.ReadU8(item.chRows) || !r.ReadU8(item.chColumns) ||
      !r.ReadText(static_cast<size_t>(item.chRows) * item.chColumns, area))
    return false;
  item.strText = area.substr(0, area.find('\0'));  // the answer fills the area from its start
  return ReadShortText(r, item.strCoordinate) && ReadData(r, item.Data);
}

bool ParseContent(ByteReader& r, AnsweredItem& item) {
  switch (item.chMbItemId) {
    case kItemQuestions:
      return ParseQuestions(r, item);
    case kItemTexts:
    case kItemText:
      return ReadShortText(r, item.strText);
    case kItemCard:
      return ParseCard(r, item);
    default:
      return r.ReadBytes(r.Left(), item.Content);
  }
}

// One item: type, content length K, then K bytes that the type's content fills exactly.
bool ParseAnsweredItem(ByteReader& r, int index, AnsweredItem& item, std::string& error) {
  const std::string where = "item " + std::to_string(index + 1);
  uint16_t k = 0;
  ByteReader content(nullptr, 0);
  if (!r.ReadU8(item.chMbItemId) || !r.ReadU16(k) || !r.Sub(k, content)) {
    error = where + " runs past the end of the body";
    return false;
  }
  if (!ParseContent(content, item)) {
    error = where + ": content runs past its length " + std::to_string(k);
    return false;
  }
  if (!content.AtEnd()) {
    error = where + ": " + std::to_string(content.Left()) + " bytes beyond its content";
    return false;
  }
  return true;
}

bool ParseVerifyFields(ByteReader& r, VerifyBody& v) {
  return r.ReadU32(v.dwBusinessID) && r.ReadU32(v.dwOperationType) && r.ReadU32(v.dwSubOperatureType) &&
         r.ReadU32(v.dwAppId) && ReadData(r, v.ExtraData) && r.ReadU32(v.dwToUin) && r.ReadU32(v.dwMoney);
}

bool ParseAnswerFields(ByteReader& r, AnswerBody& a, std::string& error) {
  uint8_t count = 0;
  if (!r.ReadU8(count)) {
    error = "truncated at the item count";
    return false;
  }
  a.Items.resize(count);
  for (int k = 0; k < count; ++k)
    if (!ParseAnsweredItem(r, k, a.Items[k], error)) return false;
  return true;
}

}  // namespace

bool ParseRequestFrame(const std::vector<uint8_t>& packet, RequestFrame& frame, std::string& error) {
  ByteReader r(packet);
  uint16_t length = 0;
  uint8_t nSignature = 0;
  if (!r.ReadU16(length)) {
    error = "truncated at the packet length";
    return false;
  }
  if (length != packet.size()) {
    error = "packet length " + std::to_string(length) + " but " + std::to_string(packet.size()) + " bytes";
    return false;
  }
  if (!r.ReadU16(frame.ushBusinessCode)) {
    error = "truncated at the business code";
    return false;
  }
  if (!Expect8(r, 0x0B, "header byte 4", error) || !Expect8(r, 0x00, "header byte 5", error) ||
      !Expect32(r, 1, "header word 6", error) || !Expect16(r, kNoId, "header field 10", error))
    return false;
  if (!r.ReadU32(frame.dwUin)) {
    error = "truncated at the UIN";
    return false;
  }
  if (!Expect8(r, 0x01, "header byte 16", error)) return false;
  if (!r.ReadU8(nSignature) || !r.ReadBytes(nSignature, frame.GameSignature)) {
    error = "truncated game signature";
    return false;
  }
  if (nSignature == 0) {
    error = "empty game signature";
    return false;
  }
  if (r.Left() < kSealOverhead) {
    error = "enciphered body shorter than nonce and tag";
    return false;
  }
  return r.ReadBytes(r.Left(), frame.SealedBody);
}

bool ParseRequestBody(const std::vector<uint8_t>& plain, RequestBody& body, std::string& error) {
  ByteReader r(plain);
  RequestHead& h = body.Head;
  if (!Expect16(r, 1, "body field 0", error)) return false;
  if (!r.ReadU16(h.ushCommand)) {
    error = "truncated at the command";
    return false;
  }
  if (h.ushCommand != kCmdVerify && h.ushCommand != kCmdAnswer) {
    error = "unknown command " + std::to_string(h.ushCommand);
    return false;
  }
  if (!Expect16(r, 0, "body field 4", error) || !Expect32(r, 1, "body field 6", error) ||
      !Expect8(r, 0, "body byte 10", error) || !Expect8(r, 1, "body byte 11", error))
    return false;
  if (!r.ReadU16(h.ushSourceId) || !r.ReadU16(h.ushDestinationId) || !r.ReadU32(h.dwUin) ||
      !r.ReadU32LE(h.dwTimestamp)) {
    error = "truncated body head";
    return false;
  }
  if (h.ushCommand == kCmdVerify) {
    VerifyBody v;
    if (!ParseVerifyFields(r, v)) {
      error = "truncated request 308";
      return false;
    }
    body.Fields = std::move(v);
  } else {
    AnswerBody a;
    ByteReader items = r;
    if (!ParseAnswerFields(r, a, error)) return false;
    items.ReadBytes(items.Left() - r.Left(), a.Encoded);
    body.Fields = std::move(a);
  }
  if (!r.AtEnd()) {
    error = std::to_string(r.Left()) + " bytes after the last field";
    return false;
  }
  return true;
}

}  // namespace authsrv
