// Replies 309 and 311. Nothing is delivered until the whole reply has been read: a block that
// ends early is malformed however much of it was good.
#include "wire/ReplyParser.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "base/BoundedString.h"
#include "platform/Win32.h"
#include "runtime/ControlEscape.h"
#include "runtime/LogBinding.h"
#include "runtime/MosriPtr.h"
#include "wire/BoundedReader.h"
#include "wire/QuestionItemReader.h"
#include "wire/ReplyText.h"
#include "wire/ScratchBlock.h"

namespace {

// The body fields every reply shares.
struct ReplyHead {
  uint16_t ushCommand;
  uint16_t ushSourceId;
  uint16_t ushDestinationId;
  uint32_t dwUin;
  uint32_t ulResult;
};

bool ReadReplyHead(BoundedReader& r, ReplyHead& head) {
  if (!r.Skip(2) || !r.U16(head.ushCommand) || !r.Skip(2) || !r.Skip(4) || !r.Skip(1) || !r.Skip(1) ||
      !r.U16(head.ushSourceId) || !r.U16(head.ushDestinationId))
    return false;
  TLogBinding(0).Trace("SourceId = %d, DestID = %d", head.ushSourceId, head.ushDestinationId);
  if (!r.U32(head.dwUin)) return false;
  char szUin[260] = {};
  snprintf(szUin, sizeof szUin, "UIN: %d", static_cast<int>(head.dwUin));
  OutputDebugStringA(szUin);
  return r.Skip(4) && r.U32(head.ulResult);  // the sender's timestamp is not used
}

// The message is shown with its control characters escaped; the record keeps it as received.
bool ReadMessage(BoundedReader& r, char (&szMessage)[REPLY_MESSAGE_CHARS]) {
  if (!ReadText16(r, szMessage, sizeof szMessage)) return false;
  char szShown[MOSRI_LOG_LINE_BYTES];
  OutputDebugStringA("~~~~~~~~AuthAccount, Message = \n");
  OutputDebugStringA(EscapeAnsiText(szMessage, szShown, sizeof szShown));
  OutputDebugStringA("\n");
  return true;
}

template <class Record>
void FillHead(Record& record, uint16_t ushBusinessCode, const ReplyHead& head) {
  record.ushBusinessCode = ushBusinessCode;
  record.ushSourceId = head.ushSourceId;
  record.ushDestinationId = head.ushDestinationId;
  record.dwUin = head.dwUin;
  record.ulResult = head.ulResult;
}

// Reply 309 after its head.
bool ReadVerifyInfo(BoundedReader& r, VerifyInfo& info) {
  if (!ReadMessage(r, info.Message)) return false;
  if (info.ulResult != 1) return true;
  QuestionForm& questions = info.QuestionBlock.Question;
  if (!r.U8(questions.chBlockHead) || !r.U8(questions.chItemCount)) return false;
  const int nItems = std::min<int>(questions.chItemCount, MB_MAX_ITEMS);
  for (int k = 0; k < nItems; ++k)
    if (!ReadQuestionItem(r, questions.Items[k])) return false;
  return true;
}

// Reply 311 after its head.
bool ReadVerifyResult(BoundedReader& r, VerifyResult& result) {
  uint16_t ushKeyLen;
  const unsigned char* pKey;
  if (!r.U8(result.chAfterResult) || !r.U16(ushKeyLen) || ushKeyLen > sizeof result.SppKey ||
      !r.View(ushKeyLen, pKey))
    return false;
  result.ushSppKeyLen = ushKeyLen;
  if (result.ulResult == 0) memcpy(result.SppKey, pKey, ushKeyLen);
  char szMessage[REPLY_MESSAGE_CHARS] = {};
  if (!ReadMessage(r, szMessage) || !r.U8(result.chAfterMessage)) return false;
  BoundedCopy(result.Message, sizeof result.Message, szMessage);
  return true;
}

}  // namespace

int ParseReply(const char* lpszKeyText, const unsigned char* pBlock, int nBlockLength,
               IAuthReplySink* pSink) {
  BoundedReader header(pBlock, nBlockLength);
  uint16_t ushLength;
  uint16_t ushBusinessCode;
  // The length counts its own two bytes: a smaller one is outside the format, and as a result
  // it could not be told from "malformed".
  if (!header.U16(ushLength) || ushLength < 2 || nBlockLength < ushLength || !header.U16(ushBusinessCode))
    return 0;
  for (int nField : {1, 1, 4, 2, 4, 1, 1})  // present, not interpreted
    if (!header.Skip(nField)) return 0;

  // The sealed body runs to the end of the block, not to the header's length.
  const char* lpszKey = lpszKeyText ? lpszKeyText : "";
  TReplyCipherPtr cipher;
  if (!cipher.pComponent) return 0;
  const int nBody = cipher.pComponent->GetOutputSize(header.Rest(), header.Left(), lpszKey);
  if (nBody < 1) return ushLength;
  BodyBytes body(nBody);
  cipher.pComponent->Transform(header.Rest(), header.Left(), body.Data(), nBody, lpszKey);

  BoundedReader r(body.Data(), nBody);
  ReplyHead head;
  if (!ReadReplyHead(r, head)) return 0;
  if (head.ushCommand == REPLY_VERIFY_RESULT) {
    auto result = std::make_unique<VerifyResult>();
    FillHead(*result, ushBusinessCode, head);
    if (!ReadVerifyResult(r, *result)) return 0;
    if (pSink) pSink->OnVerifyResult(result.get());
    return ushLength;
  }
  if (head.ushCommand == REPLY_VERIFY_INFO) {
    auto info = std::make_unique<VerifyInfo>();
    FillHead(*info, ushBusinessCode, head);
    if (!ReadVerifyInfo(r, *info)) return 0;
    if (pSink) pSink->OnVerifyInfo(info.get());
    return ushLength;
  }
  // Other commands: the message is still read (and shown), nothing is delivered.
  char szMessage[REPLY_MESSAGE_CHARS] = {};
  return ReadMessage(r, szMessage) ? ushLength : 0;
}
