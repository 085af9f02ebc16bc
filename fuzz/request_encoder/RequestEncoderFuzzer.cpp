// EncodeRequest over arbitrary answer blocks: the input fills the QuestionBlock of a request
// 310 (the rest stays zero). The test factory's request cipher is an identity, so every packet
// the encoder returns can be walked here: a finding is a packet whose length fields disagree
// with the bytes they count, or whose items do not match the block they came from.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "base/NoDestructor.h"
#include "testfactory/TestFactoryLibrary.h"
#include "wire/RequestEncoder.h"

namespace {

const char kKeyText[] = "Hex:00112233445566778899AABBCCDDEEFF";
const int kSignatureBytes = 16;
const int kBodyStart = 18 + kSignatureBytes;
const int kBodyHead = 24;

void Require(bool bHolds) {
  if (!bHolds) abort();
}

// Walks a packet front to back; every read is checked against the bytes left.
class Walker {
 public:
  Walker(const unsigned char* p, int n) : m_p(p), m_nLeft(n) {}
  const unsigned char* Take(int n) {
    Require(n >= 0 && n <= m_nLeft);
    const unsigned char* p = m_p;
    m_p += n;
    m_nLeft -= n;
    return p;
  }
  unsigned U8() { return *Take(1); }
  unsigned U16() {
    const unsigned char* p = Take(2);
    return unsigned(p[0]) << 8 | p[1];
  }
  // A text behind a one-byte count: no terminator may be inside it.
  void Text() {
    const int n = int(U8());
    Require(memchr(Take(n), 0, n) == nullptr);
  }
  int Left() const { return m_nLeft; }

 private:
  const unsigned char* m_p;
  int m_nLeft;
};

// The content of one item, K bytes, against the item of the block it was encoded from.
void CheckContent(Walker& w, const AnswerItem& item) {
  switch (item.chMbItemId) {
    case MB_ITEM_QUESTIONS: {
      const unsigned nCount = w.U8();
      Require(nCount == item.Questions.chQuestionCount && nCount <= MB_MAX_QUESTIONS);
      for (unsigned j = 0; j < nCount; ++j) {
        Require(w.U16() == item.Questions.Entries[j].ushQuestionId);
        w.Text();
      }
      break;
    }
    case MB_ITEM_TEXTS:
    case MB_ITEM_TEXT:
      w.Text();
      break;
    case MB_ITEM_CARD:
      Require(w.U8() == item.Card.chMode);
      if (item.Card.chMode == 0) {
        const unsigned nRows = w.U8();
        const unsigned nColumns = w.U8();
        Require(nRows == item.Card.Coordinate.chRows && nColumns == item.Card.Coordinate.chColumns);
        w.Take(int(nRows * nColumns));
        w.Text();
        const unsigned nData = w.U16();
        Require(nData == item.Card.Coordinate.ushDataLen && nData <= MB_COORD_DATA_BYTES);
        Require(memcmp(w.Take(int(nData)), item.Card.Coordinate.Data, nData) == 0);
      } else {
        const unsigned nData = w.U16();
        Require(nData == item.Card.Raw.ushDataLen && nData <= MB_RAW_DATA_BYTES);
        Require(memcmp(w.Take(int(nData)), item.Card.Raw.Data, nData) == 0);
      }
      break;
    default:
      break;
  }
  Require(w.Left() == 0);
}

void CheckPacket(const unsigned char* pPacket, int nLength, const AnswerRequest& record) {
  Walker w(pPacket, nLength);
  Require(int(w.U16()) == nLength);
  w.Take(15);
  Require(int(w.U8()) == kSignatureBytes);
  w.Take(kSignatureBytes + kBodyHead);
  const AnswerForm& form = record.QuestionBlock.Answer;
  Require(w.U8() == form.chItemCount && form.chItemCount <= MB_MAX_ITEMS);
  for (int k = 0; k < form.chItemCount; ++k) {
    Require(w.U8() == form.Items[k].chMbItemId);
    const int nContent = int(w.U16());
    Walker content(w.Take(nContent), nContent);
    CheckContent(content, form.Items[k]);
  }
  Require(w.Left() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static NoDestructor<mosri_test::TestFactoryLibrary> s_factory;
  Require(s_factory->Control() != nullptr);
  (*s_factory)->Reset();  // keeps the journal from growing

  auto record = std::make_unique<AnswerRequest>();
  RequestHead& head = record->Head;
  head.ushBusinessCode = 7;
  head.dwUin = 10001;
  head.ushSignatureLen = kSignatureBytes;
  memset(head.GameSignature, 0xA5, kSignatureBytes);
  memcpy(head.szKeyText, kKeyText, sizeof kKeyText);
  head.ushCommand = REQ_ANSWER;
  head.ushSourceId = 1;
  head.ushDestinationId = 2;
  memcpy(record->QuestionBlock.Bytes, pData, std::min(nSize, sizeof record->QuestionBlock.Bytes));

  ReplyContext context{};
  int nLength = -1;
  std::unique_ptr<unsigned char[]> pPacket =
      EncodeRequest(&context, record.get(), int(sizeof *record), &nLength);
  Require(strcmp(context.szKeyText, kKeyText) == 0);
  if (!pPacket) {
    Require(nLength == 0);
    return 0;
  }
  Require(nLength >= kBodyStart + kBodyHead + 1);
  CheckPacket(pPacket.get(), nLength, *record);
  return 0;
}
