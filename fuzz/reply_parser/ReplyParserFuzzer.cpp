// ParseReply over arbitrary blocks. The test factory's reply cipher is an identity, so the
// input after its 18-byte header is the body as the parser reads it. A finding is a read or
// write out of bounds (the sanitizers), a delivery from a block reported malformed, more than
// one delivery, or a delivered text without its terminator.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/NoDestructor.h"
#include "testfactory/TestFactoryLibrary.h"
#include "wire/ReplyParser.h"

namespace {

const char kKeyText[] = "Hex:00112233445566778899AABBCCDDEEFF";

void Require(bool bHolds) {
  if (!bHolds) abort();
}

template <size_t N>
void RequireTerminated(const char (&szText)[N]) {
  Require(strnlen(szText, N) < N);
}

class CheckingSink : public IAuthReplySink {
 public:
  void OnVerifyInfo(const VerifyInfo* pInfo) override {
    ++nDeliveries;
    RequireTerminated(pInfo->Message);
    const QuestionForm& form = pInfo->QuestionBlock.Question;
    for (const QuestionItem& item : form.Items) {
      if (item.chMbItemId == MB_ITEM_QUESTIONS)
        for (const VerifyQuestion& entry : item.Questions.Entries) RequireTerminated(entry.szQuestion);
      if (item.chMbItemId == MB_ITEM_CARD && item.Card.chMode == 0) {
        RequireTerminated(item.Card.Coordinate.szText);
        RequireTerminated(item.Card.Coordinate.szCoordinate);
        Require(item.Card.Coordinate.ushDataLen <= MB_COORD_DATA_BYTES);
      }
      if (item.chMbItemId == MB_ITEM_CARD && item.Card.chMode != 0)
        Require(item.Card.Raw.ushDataLen <= MB_RAW_DATA_BYTES);
    }
  }
  void OnVerifyResult(const VerifyResult* pResult) override {
    ++nDeliveries;
    RequireTerminated(pResult->Message);
    Require(pResult->ushSppKeyLen <= REPLY_SPP_KEY_BYTES);
  }

  int nDeliveries = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  // Loaded once and kept: the cipher pointers find it among the loaded libraries.
  static NoDestructor<mosri_test::TestFactoryLibrary> s_factory;
  Require(s_factory->Control() != nullptr);
  (*s_factory)->Reset();  // keeps the journal from growing
  if (nSize > 0x20000) return 0;

  CheckingSink sink;
  const int nResult = ParseReply(kKeyText, pData, int(nSize), &sink);
  Require(nResult >= 0 && size_t(nResult) <= nSize);
  Require(sink.nDeliveries <= 1);
  Require(nResult != 0 || sink.nDeliveries == 0);
  return 0;
}
