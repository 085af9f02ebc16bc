/*
 * Builds requests 308 and 310 together with the replies a store picks from. Ask and Answer both go
 * through Admit for the UIN, nonce, timestamp and replayed reply, then add replies of their own
 * with distinct result codes. The store under test hands one of them back, so the code in it names
 * the outcome.
 */
#include "StoreRequests.h"

namespace srvtest {
namespace {

authsrv::ReplyRecord Reply(uint16_t ushCommand, authsrv::Verdict verdict, uint32_t ulResult) {
  authsrv::ReplyRecord r;
  r.ushCommand = ushCommand;
  r.verdict = verdict;
  r.ulResult = ulResult;
  r.ushSourceId = ushCommand == 311 ? 0x1234 : 0xFFFF;
  r.ushDestinationId = ushCommand == 311 ? 1 : 0xFFFF;
  r.dwTimestamp = 0x5F000000;
  return r;
}

void Admit(authsrv::Admission& a, uint32_t dwUin, uint32_t nNonce, uint32_t dwTimestamp,
           uint16_t ushCommand) {
  a.dwUin = dwUin;
  a.nonce = NonceNo(nNonce);
  a.dwTimestamp = dwTimestamp;
  a.replayed = Reply(ushCommand, authsrv::Verdict::Replayed, kReplayed);
}

}  // namespace

authsrv::Nonce NonceNo(uint32_t n) {
  authsrv::Nonce nonce{};
  // The number goes little-endian into the first four bytes and the rest stay zero, so different
  // numbers give different nonces: 258 becomes 02 01 00 00.
  for (int i = 0; i < 4; ++i) nonce[size_t(i)] = uint8_t(n >> (8 * i));
  return nonce;
}

authsrv::Request308 Ask(uint32_t dwUin, uint32_t nNonce, uint32_t dwTimestamp,
                        std::vector<uint16_t> candidates, bool bMayOpen) {
  authsrv::Request308 q;
  Admit(q, dwUin, nNonce, dwTimestamp, 309);
  q.bMayOpen = bMayOpen;
  q.candidates = std::move(candidates);
  q.refused = Reply(309, authsrv::Verdict::Refused, kRefused);
  q.throttled = Reply(309, authsrv::Verdict::Throttled, kThrottled);
  q.opened = Reply(309, authsrv::Verdict::Questions, kOpened);
  // The source ID stays 0xFFFF here; the contract tests expect the store to put the chosen
  // candidate there.
  q.opened.ushDestinationId = 1;
  return q;
}

authsrv::Request310 Answer(uint32_t dwUin, uint32_t nNonce, uint32_t dwTimestamp, uint16_t ushId, bool bRight,
                           bool bMayUse, const std::string& strAnswers) {
  authsrv::Request310 q;
  Admit(q, dwUin, nNonce, dwTimestamp, 311);
  q.bMayUse = bMayUse;
  q.ushId = ushId;
  q.bRight = bRight;
  const std::string answers = strAnswers.empty() ? (bRight ? "right" : "wrong") : strAnswers;
  q.Answers.assign(answers.begin(), answers.end());
  q.refused = Reply(311, authsrv::Verdict::Refused, kRefused);
  q.locked = Reply(311, authsrv::Verdict::Locked, kLocked);
  q.verified = Reply(311, authsrv::Verdict::Verified, kVerified);
  return q;
}

}  // namespace srvtest
