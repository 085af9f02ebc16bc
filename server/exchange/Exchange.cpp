#include "server/exchange/Exchange.h"

#include <string.h>

#include "server/accounts/AnswerCheck.h"
#include "server/codec/Crypto.h"
#include "server/codec/NonceBytes.h"
#include "server/codec/Reply.h"
#include "server/exchange/SealReply.h"

namespace authsrv {
namespace {

// A shared store seals the reply of each. Even at the verify limit (with the defaults 1,800 IDs
// given a UIN within the ID memory, one in 36) all four are taken once in 1.7 million requests
// 308, which is refused as throttled.
enum { kSessionCandidates = 4 };

std::string Count(size_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

const char kNoSession[] = "no verification under way for this session";

std::string Uin(const Account& a) { return "UIN " + std::to_string(a.dwUin); }

std::string Refused(uint32_t ulResult, const std::string& why) {
  return "refused (result " + std::to_string(ulResult) + "): " + why;
}

std::string DescribeVerify(const Account& a, const RequestFrame& frame, const VerifyBody& v) {
  return "request 308 " + Uin(a) + " business code " + std::to_string(frame.ushBusinessCode) + ": business " +
         std::to_string(v.dwBusinessID) + ", operation " + std::to_string(v.dwOperationType) + "/" +
         std::to_string(v.dwSubOperatureType) + ", app " + std::to_string(v.dwAppId) + ", to " +
         std::to_string(v.dwToUin) + ", money " + std::to_string(v.dwMoney) + ", extra " +
         Count(v.ExtraData.size(), "byte");
}

std::string DescribeAnswer(const Account& a, const RequestBody& body) {
  return "request 310 " + Uin(a) + " session " + std::to_string(body.Head.ushSourceId) + ": " +
         Count(std::get<AnswerBody>(body.Fields).Items.size(), "item");
}

}  // namespace

void Exchange::RandomSessionIds(uint16_t* pIds, size_t nCount) {
  // Should the system give nothing, every candidate is 1: the UIN gets one session within its ID
  // memory and its further requests 308 are refused as throttled, not a run of IDs anyone could
  // foresee.
  if (!InitCrypto() || !DrawNonceBytes(reinterpret_cast<uint8_t*>(pIds), nCount * sizeof *pIds))
    memset(pIds, 0, nCount * sizeof *pIds);
  for (size_t i = 0; i < nCount; ++i) pIds[i] = static_cast<uint16_t>(1 + pIds[i] % 0xFFFE);
}

bool Exchange::Ask(const std::vector<uint8_t>& packet, Pending& p, std::shared_ptr<DecisionSink> sink) {
  p = Pending();
  Outcome& out = p.out;
  out.bClose = true;  // until a reply is built
  RequestFrame& frame = p.frame;
  std::string error;
  if (!ParseRequestFrame(packet, frame, error)) {
    out.lstLog.push_back("malformed request (" + error + "), closing");
    return false;
  }
  auto it = m_accounts.find(frame.dwUin);
  if (it == m_accounts.end()) {
    out.handling = Handling::UnknownUin;
    out.lstLog.push_back("unknown UIN " + std::to_string(frame.dwUin) + ", closing");
    return false;
  }
  const Account& a = it->second;
  p.pAccount = &a;
  const auto plain = Open(a.RequestKey, frame.SealedBody.data(), frame.SealedBody.size());
  if (!plain) {
    // Without the client's key no reply could be read by it; closing tells it at once.
    out.handling = Handling::Undecipherable;
    out.lstLog.push_back("cannot decipher the request of UIN " + std::to_string(frame.dwUin) +
                         " (wrong login key or changed bytes), closing");
    return false;
  }
  RequestBody body;
  if (!ParseRequestBody(*plain, body, error)) {
    out.lstLog.push_back("malformed body from UIN " + std::to_string(frame.dwUin) + " (" + error +
                         "), closing");
    return false;
  }
  if (body.Head.dwUin != frame.dwUin) {
    out.lstLog.push_back("body UIN " + std::to_string(body.Head.dwUin) + " differs from header UIN " +
                         std::to_string(frame.dwUin) + ", closing");
    return false;
  }
  out.ushCommand = body.Head.ushCommand;
  out.fault = m_faults.Take(out.ushCommand);
  if (out.ushCommand == kCmdVerify) AskVerify(body, p, std::move(sink));
  else AskAnswer(body, p, std::move(sink));
  return true;
}

void Exchange::Finish(Pending& p, const StoreResult& result) const {
  Outcome& out = p.out;
  if (!result.bDecided) {
    out.handling = Handling::StoreUnavailable;
    out.lstLog.push_back("store unavailable (" + result.error + "), closing");
    return;
  }
  const Decision& d = result.decision;
  if (out.ushCommand == kCmdVerify) Verified(d, p);
  else Answered(d, p);
  using S = Decision::State;
  if (d.state == S::TooMany || d.state == S::Forged) {  // closes, as logged
    out.handling = Handling::Unanswered;
    return;
  }
  out.handling = d.state == S::Seen || d.state == S::Repeated ? Handling::Resent : Handling::Decided;
  out.verdict = d.reply.verdict;
  out.bFresh = d.state != S::Seen && d.state != S::Replayed;
  out.bOpenedSession = d.state == S::Opened;
  Send(*p.pAccount, p.frame, d.reply, out);
}

Outcome Exchange::Handle(const std::vector<uint8_t>& packet) {
  // Told on this stack, before Ask returns.
  struct AtOnce final : DecisionSink {
    const Exchange& exchange;
    Pending& p;
    AtOnce(const Exchange& exchange, Pending& p) : exchange(exchange), p(p) {}
    void Decided(const StoreResult& result) override { exchange.Finish(p, result); }
  };
  Pending p;
  Ask(packet, p, std::make_shared<AtOnce>(*this, p));
  return std::move(p.out);
}

void Exchange::Admit(const Account& a, const RequestFrame& frame, const RequestBody& body,
                     Admission& request) const {
  request.dwUin = a.dwUin;
  std::copy(frame.SealedBody.begin(), frame.SealedBody.begin() + kNonceBytes, request.nonce.begin());
  request.dwTimestamp = body.Head.dwTimestamp;
  request.replayed = ReplyTo(body, m_clock.WallSeconds(), Verdict::Replayed, m_codes.ulReplayed);
}

ReplyRecord Exchange::ReplyTo(const RequestBody& body, uint32_t dwTimestamp, Verdict verdict,
                              uint32_t ulResult) {
  ReplyRecord r;
  r.dwTimestamp = dwTimestamp;
  r.verdict = verdict;
  r.ulResult = ulResult;
  if (body.Head.ushCommand == kCmdVerify) {
    r.ushCommand = kCmdVerifyInfo;
  } else {
    r.ushCommand = kCmdVerifyResult;
    r.ushSourceId = body.Head.ushSourceId;
    r.ushDestinationId = body.Head.ushDestinationId;
  }
  return r;
}

std::string Exchange::RefusedBeforehand(const Account& a, const RequestFrame& frame, const Outcome& out) {
  if (out.fault.mode == FaultMode::Refuse) return "fault refuse@" + std::to_string(out.ushCommand);
  if (frame.GameSignature != a.GameSignature) return "game signature not accepted";
  return std::string();
}

// The states a store's decision shares between both requests.
bool Exchange::Common(const Decision& d, const Account& a, const std::string& reply, Outcome& out) {
  switch (d.state) {
    case Decision::State::Seen:
      // The same request again (the same nonce): the same reply, sealed again, and no effect.
      out.lstLog.push_back(reply + " again for a resent request");
      return true;
    case Decision::State::TooMany:
      out.lstLog.push_back("request of " + Uin(a) + " answered " + std::to_string(kMaxAnswers) +
                           " times already, closing");
      return true;
    case Decision::State::Forged:
      out.lstLog.push_back("the kept reply of " + Uin(a) +
                           " in the store fails its check (written or changed outside the servers), closing");
      return true;
    case Decision::State::Replayed:
      out.lstLog.push_back(reply + ": " +
                           Refused(d.reply.ulResult,
                                   "replayed request (timestamp more than the replay "
                                   "window older than the newest)"));
      return true;
    default:
      return false;
  }
}

void Exchange::AskVerify(const RequestBody& body, Pending& p, std::shared_ptr<DecisionSink> sink) {
  const Account& a = *p.pAccount;
  p.out.lstLog.push_back(DescribeVerify(a, p.frame, std::get<VerifyBody>(body.Fields)));
  const uint32_t dwNow = m_clock.WallSeconds();
  Request308 q;
  Admit(a, p.frame, body, q);
  p.strWhy = RefusedBeforehand(a, p.frame, p.out);
  q.bMayOpen = p.strWhy.empty();
  if (q.bMayOpen) {
    q.candidates.resize(kSessionCandidates);
    m_random(q.candidates.data(), q.candidates.size());
  }
  q.refused = ReplyTo(body, dwNow, Verdict::Refused, a.ulRefuseResult);
  q.throttled = ReplyTo(body, dwNow, Verdict::Throttled, m_codes.ulThrottled);
  q.opened = ReplyTo(body, dwNow, Verdict::Questions, kResultQuestions);
  q.opened.ushDestinationId = kServerId;
  m_store.Decide(q, std::move(sink));
}

void Exchange::Verified(const Decision& d, Pending& p) const {
  const Account& a = *p.pAccount;
  Outcome& out = p.out;
  const std::string reply = "reply 309 " + Uin(a);
  const std::string refused = reply + ": " + Refused(d.reply.ulResult, "");
  using S = Decision::State;
  if (Common(d, a, reply, out)) return;
  if (d.state == S::Refused) out.lstLog.push_back(refused + p.strWhy);
  else if (d.state == S::Throttled) out.lstLog.push_back(refused + "too many requests 308 of this UIN");
  else if (d.state == S::NoFreeId) out.lstLog.push_back(refused + "no free session ID for this UIN");
  else
    out.lstLog.push_back(reply + ": " + Count(a.Items.size(), "item") + ", session " +
                         std::to_string(d.reply.ushSourceId));
}

void Exchange::AskAnswer(const RequestBody& body, Pending& p, std::shared_ptr<DecisionSink> sink) {
  const Account& a = *p.pAccount;
  p.out.lstLog.push_back(DescribeAnswer(a, body));
  const uint32_t dwNow = m_clock.WallSeconds();
  Request310 q;
  Admit(a, p.frame, body, q);
  p.strWhy = RefusedBeforehand(a, p.frame, p.out);
  if (p.strWhy.empty() && body.Head.ushDestinationId != kServerId) p.strWhy = kNoSession;
  q.bMayUse = p.strWhy.empty();
  q.ushId = body.Head.ushSourceId;
  const AnswerBody& answers = std::get<AnswerBody>(body.Fields);
  q.bRight = CheckAnswers(a.Items, answers, p.strWrong);
  q.Answers = answers.Encoded;
  q.refused = ReplyTo(body, dwNow, Verdict::Refused, a.ulRefuseResult);
  q.locked = ReplyTo(body, dwNow, Verdict::Locked, m_codes.ulLocked);
  q.verified = ReplyTo(body, dwNow, Verdict::Verified, kResultVerified);
  m_store.Decide(q, std::move(sink));
}

void Exchange::Answered(const Decision& d, Pending& p) const {
  const Account& a = *p.pAccount;
  Outcome& out = p.out;
  const std::string reply = "reply 311 " + Uin(a);
  const std::string refused = reply + ": " + Refused(d.reply.ulResult, "");
  using S = Decision::State;
  if (Common(d, a, reply, out)) return;
  if (d.state == S::Refused) out.lstLog.push_back(refused + p.strWhy);
  else if (d.state == S::Locked)
    out.lstLog.push_back(refused + "the failure budget is spent (too many wrong answers)");
  else if (d.state == S::NotOpen) out.lstLog.push_back(refused + kNoSession);
  else if (d.state == S::Repeated)
    out.lstLog.push_back(reply + " again: its session was decided for the same answers (a resend)");
  else if (d.state == S::Wrong)
    out.lstLog.push_back(refused + p.strWrong + " (" + Count(d.nFailures, "wrong answer") +
                         " in the failure period)");
  else out.lstLog.push_back(reply + ": verified, signature key of " + Count(a.SppKey.size(), "byte"));
}

void Exchange::Send(const Account& a, const RequestFrame& frame, const ReplyRecord& reply, Outcome& out) {
  out.Reply = SealReply(a, frame, BuildReplyBody(a, reply));
  if (out.Reply.empty()) {
    out.lstLog.push_back("cannot build the reply for UIN " + std::to_string(a.dwUin) + ", closing");
    out.handling = Handling::Unanswered;
    out.fault = Fault{};
    return;  // out.bClose is still set
  }
  out.bClose = false;
  if (out.fault.mode == FaultMode::Refuse) out.fault = Fault{};  // already applied
}

}  // namespace authsrv
