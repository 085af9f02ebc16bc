#include "server/codec/Reply.h"

#include "server/codec/ByteWriter.h"

namespace authsrv {
namespace {

void WriteHead(ByteWriter& w, const ReplyHead& h) {
  w.U16(1);
  w.U16(h.ushCommand);
  w.U16(0);
  w.U32(1);
  w.U8(0);
  w.U8(1);
  w.U16(h.ushSourceId);
  w.U16(h.ushDestinationId);
  w.U32(h.dwUin);
  w.U32LE(h.dwTimestamp);  // the sender's own byte order, as the client writes its own
  w.U32(h.ulResult);
}

void ShortText(ByteWriter& w, const std::string& s) {
  auto n = w.Reserve8();
  w.Text(s);
  w.PatchLength(n);
}

void LongText(ByteWriter& w, const std::string& s) {
  auto n = w.Reserve16();
  w.Text(s);
  w.PatchLength(n);
}

void Data(ByteWriter& w, const std::vector<uint8_t>& d) {
  auto n = w.Reserve16();
  w.Bytes(d);
  w.PatchLength(n);
}

std::string TextAt(const std::vector<std::string>& texts, size_t i) {
  return i < texts.size() ? texts[i] : std::string();
}

void WriteContent(ByteWriter& w, const SecurityItem& item) {
  switch (item.kind) {
    case ItemKind::Questions:
      // Always three entries; unused ones are empty. The count follows them.
      for (size_t j = 0; j < 3; ++j) {
        const AskedQuestion q = j < item.Questions.size() ? item.Questions[j] : AskedQuestion{};
        w.U16(q.ushQuestionId);
        ShortText(w, q.strQuestion);
      }
      w.U8(static_cast<uint8_t>(item.Questions.size()));
      break;
    case ItemKind::Texts:
      for (size_t i = 0; i < 3; ++i) ShortText(w, TextAt(item.Texts, i));
      break;
    case ItemKind::Card:
      w.U8(0);
      LongText(w, TextAt(item.Texts, 0));
      w.U8(item.chRows);
      w.U8(item.chColumns);
      w.Text(item.strCoordinate);  // exactly chRows x chColumns bytes
      Data(w, item.Data);
      break;
    case ItemKind::Raw:
      w.U8(item.chMode);
      Data(w, item.Data);
      break;
    case ItemKind::Text:
      break;  // the client reads no content for this type
    case ItemKind::Pair:
      ShortText(w, TextAt(item.Texts, 0));
      ShortText(w, TextAt(item.Texts, 1));
      w.U16(item.ushNumber);
      break;
  }
}

}  // namespace

std::vector<uint8_t> EncodeVerifyInfoBody(const ReplyHead& head, const std::string& strMessage,
                                          const std::vector<SecurityItem>& items) {
  ByteWriter w;
  WriteHead(w, head);
  LongText(w, strMessage);
  if (head.ulResult != kResultQuestions) return w.Take();
  w.U8(0);  // the byte before the item count
  w.U8(static_cast<uint8_t>(items.size()));
  for (const SecurityItem& item : items) {
    w.U8(item.ItemType());
    w.U8(0);
    auto k = w.Reserve16();  // the content length, which the client skips
    WriteContent(w, item);
    w.PatchLength(k);
  }
  return w.Take();
}

std::vector<uint8_t> EncodeVerifyResultBody(const ReplyHead& head, const std::vector<uint8_t>& sppKey,
                                            const std::string& strMessage) {
  ByteWriter w;
  WriteHead(w, head);
  w.U8(0);
  Data(w, sppKey);
  LongText(w, strMessage);
  w.U8(0);
  return w.Take();
}

std::vector<uint8_t> FrameReply(uint16_t ushBusinessCode, uint32_t dwUin,
                                const std::vector<uint8_t>& sealedBody) {
  ByteWriter w;
  auto length = w.Reserve16();
  w.U16(ushBusinessCode);
  w.U8(0x0B);
  w.U8(0x00);
  w.U32(1);
  w.U16(kNoId);
  w.U32(dwUin);
  w.U8(0x01);
  w.U8(0);  // no signature in a reply
  w.Bytes(sealedBody);
  w.PatchTotal(length);
  return w.Take();
}

}  // namespace authsrv
