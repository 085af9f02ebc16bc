#include "bench/codec/CodecSamples.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench/common/SampleAccount.h"
#include "server/codec/Crypto.h"
#include "server/codec/Reply.h"
#include "server/exchange/Exchange.h"

namespace bench {
namespace {

enum : uint16_t { kBusinessCode = 1, kSessionId = 7 };

void FillHead(RequestHead& head, uint16_t ushCommand, uint16_t ushSource, uint16_t ushDestination) {
  const authsrv::Account& account = SampleAccount();
  head.ushBusinessCode = kBusinessCode;
  head.dwUin = account.dwUin;
  head.ushSignatureLen = uint16_t(account.GameSignature.size());
  memcpy(head.GameSignature, account.GameSignature.data(), account.GameSignature.size());
  snprintf(head.szKeyText, sizeof head.szKeyText, "%s", SampleKeyText().c_str());
  head.ushCommand = ushCommand;
  head.ushSourceId = ushSource;
  head.ushDestinationId = ushDestination;
}

// The timestamp is a constant, so the head of a reply does not change from run to run.
authsrv::ReplyHead ReplyHead(uint16_t ushCommand, uint32_t ulResult) {
  authsrv::ReplyHead head;
  head.ushCommand = ushCommand;
  head.ushSourceId = kSessionId;
  head.ushDestinationId = authsrv::kServerId;
  head.dwUin = SampleAccount().dwUin;
  head.dwTimestamp = 1700000000;
  head.ulResult = ulResult;
  return head;
}

}  // namespace

std::unique_ptr<VerifyRequest> SampleVerifyRecord() {
  auto record = std::make_unique<VerifyRequest>();
  FillHead(record->Head, REQ_VERIFY, 0xFFFF, 0xFFFF);
  record->dwUin = SampleAccount().dwUin;
  record->dwBusinessID = 1;
  record->dwOperationType = 2;
  return record;
}

std::unique_ptr<AnswerRequest> SampleAnswerRecord(const QuestionBlock& questions, uint16_t ushSourceId,
                                                  uint16_t ushDestinationId) {
  auto record = std::make_unique<AnswerRequest>();
  FillHead(record->Head, REQ_ANSWER, ushSourceId, ushDestinationId);
  // This fails when the item count differs from the account's or when a setter refuses a value.
  if (!FillSampleAnswers(questions, record->QuestionBlock)) {
    fprintf(stderr, "bench: the questions of reply 309 do not match account %u\n", unsigned(kSampleUin));
    exit(2);
  }
  return record;
}

namespace {

Bytes ReplyBody(uint16_t ushCommand) {
  const authsrv::Account& account = SampleAccount();
  return ushCommand == REPLY_VERIFY_INFO
             ? authsrv::EncodeVerifyInfoBody(ReplyHead(REPLY_VERIFY_INFO, authsrv::kResultQuestions),
                                             std::string(), account.Items)
             : authsrv::EncodeVerifyResultBody(ReplyHead(REPLY_VERIFY_RESULT, authsrv::kResultVerified),
                                               account.SppKey, account.strSuccessMessage);
}

}  // namespace

Bytes SampleReply309() {
  return authsrv::FrameReply(kBusinessCode, SampleAccount().dwUin, ReplyBody(REPLY_VERIFY_INFO));
}
Bytes SampleReply311() {
  return authsrv::FrameReply(kBusinessCode, SampleAccount().dwUin, ReplyBody(REPLY_VERIFY_RESULT));
}

Bytes SealedReply(uint16_t ushCommand, const Bytes& request) {
  // The sealed body, and with it the nonce, follows the 18 header bytes and the signature.
  const size_t nBody = request.size() > 17 ? 18 + size_t(request[17]) : request.size();
  if (request.size() < nBody + authsrv::kNonceBytes) {
    fprintf(stderr, "bench: the request packet is too short for a sealed body\n");
    exit(2);
  }
  static const authsrv::CipherKey key = authsrv::DeriveKey(SampleKeyText(), "reply");
  return authsrv::FrameReply(
      kBusinessCode, SampleAccount().dwUin,
      authsrv::Seal(key, ReplyBody(ushCommand), &request[nBody], authsrv::kNonceBytes));
}

}  // namespace bench
