#include "server/Exchange.h"

#include <gcrypt.h>

#include "server/AnswerCheck.h"
#include "server/Reply.h"
#include "server/Crypto.h"
#include "server/SealReply.h"

namespace authsrv {
namespace {

// How many random session IDs go to the store with a request 308 that may open a session.
enum { kSessionCandidates = 32 };

std::string Count(size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string Uin(const Account& a) { return "UIN " + std::to_string(a.dwUin); }

// With an empty reason the text ends in ": ", and callers append the reason once they know which
// one applies.
std::string Refused(uint32_t ulResult, const std::string& why) {
  return "refused (result " + std::to_string(ulResult) + "): " + why;
}

std::string DescribeVerify(const Account& a, const RequestFrame& frame, const VerifyBody& v) {
  return "request 308 " + Uin(a) + " business code " + std::to_string(frame.ushBusinessCode) +
         ": business " + std::to_string(v.dwBusinessID) + ", operation " +
         std::to_string(v.dwOperationType) + "/" + std::to_string(v.dwSubOperatureType) + ", app " +
         std::to_string(v.dwAppId) + ", to " + std::to_string(v.dwToUin) + ", money " +
         std::to_string(v.dwMoney) + ", extra " + Count(v.ExtraData.size(), "byte");
}

// For bodies handled by OnAnswer() only: std::get throws when Fields holds another alternative.
std::string DescribeAnswer(const Account& a, const RequestBody& body) {
  return "request 310 " + Uin(a) + " session " + std::to_string(body.Head.ushSourceId) + ": " +
         Count(std::get<AnswerBody>(body.Fields).Items.size(), "item");
}

// A reply of the command that answers the request, with the request's IDs for a 310.
ReplyRecord ReplyTo(const RequestBody& body, uint32_t dwTimestamp) {
  ReplyRecord r;
  r.dwTimestamp = dwTimestamp;
  if (body.Head.ushCommand == kCmdVerify) {
    r.ushCommand = kCmdVerifyInfo;
  } else {
    r.ushCommand = kCmdVerifyResult;
    r.ushSourceId = body.Head.ushSourceId;
    r.ushDestinationId = body.Head.ushDestinationId;
  }
  return r;
}

Nonce NonceOf(const RequestFrame& frame) {
  Nonce nonce{};
  std::copy(frame.SealedBody.begin(), frame.SealedBody.begin() + kNonceBytes, nonce.begin());
  return nonce;
}

}  // namespace

uint16_t Exchange::RandomSessionId() {
  uint16_t v = 0;
  InitCrypto();
  gcry_create_nonce(&v, sizeof v);
  return static_cast<uint16_t>(1 + v % 0xFFFE);
}

Outcome Exchange::Handle(const std::vector<uint8_t>& packet) {
  Outcome out;
  out.bClose = true;  // until a reply is built
  RequestFrame frame;
  std::string error;
  if (!ParseRequestFrame(packet, frame, error)) {
    out.lstLog.push_back("malformed request (" + error + "), closing");
    return out;
  }
  auto it = accounts.find(frame.dwUin);
  if (it == accounts.end()) {
    out.lstLog.push_back("unknown UIN " + std::to_string(frame.dwUin) + ", closing");
    return out;
  }
  const Account& a = it->second;
  const auto plain = Open(DeriveKey(KeyText(a.LoginKey), "request"), frame.SealedBody.data(),
                          frame.SealedBody.size());
  if (!plain) {
    // Without the client's key no reply could be read by it; closing tells it at once.
    out.lstLog.push_back("cannot decipher the request of UIN " + std::to_string(frame.dwUin) +
                         " (wrong login key or changed bytes), closing");
    return out;
  }
  RequestBody body;
  if (!ParseRequestBody(*plain, body, error)) {
    out.lstLog.push_back("malformed body from UIN " + std::to_string(frame.dwUin) + " (" + error +
                         "), closing");
    return out;
  }
  if (body.Head.dwUin != frame.dwUin) {
    out.lstLog.push_back("body UIN " + std::to_string(body.Head.dwUin) + " differs from header UIN " +
                         std::to_string(frame.dwUin) + ", closing");
    return out;
  }
  out.ushCommand = body.Head.ushCommand;
  out.fault = faults.Take(out.ushCommand);
  out.lstLog.push_back(out.ushCommand == kCmdVerify
                           ? DescribeVerify(a, frame, std::get<VerifyBody>(body.Fields))
                           : DescribeAnswer(a, body));

  const Nonce nonce = NonceOf(frame);
  Admission admission;
  if (!store.Admit(a.dwUin, nonce, body.Head.dwTimestamp, admission, error)) {
    out.lstLog.push_back("store unavailable (" + error + "), closing");
    return out;
  }
  const std::string reply = "reply " + std::to_string(out.ushCommand + 1) + " " + Uin(a);
  ReplyRecord record = ReplyTo(body, clock.WallSeconds());
  switch (admission.state) {
    case Admission::State::Seen:
      // The same request again (the same nonce): the same reply, sealed again, and no effect.
      out.lstLog.push_back(reply + " again for a resent request");
      Send(a, frame, admission.reply, out);
      return out;
    case Admission::State::Pending:
      out.lstLog.push_back("the same request of " + Uin(a) + " is being answered already, closing");
      return out;
    case Admission::State::Stale:
      record.verdict = Verdict::Replayed;
      record.ulResult = codes.ulReplayed;
      out.lstLog.push_back(reply + ": " + Refused(record.ulResult, "replayed request (timestamp more than the "
                                                                   "replay window older than the newest)"));
      break;
    case Admission::State::Fresh:
      if (!(out.ushCommand == kCmdVerify ? OnVerify(a, frame, record, out)
                                         : OnAnswer(a, frame, body, record, out)))
        return out;
      break;
  }
  if (!store.Remember(a.dwUin, nonce, record, error))
    out.lstLog.push_back("store unavailable (" + error + "): a resend of this request will be closed");
  Send(a, frame, record, out);
  return out;
}

bool Exchange::OnVerify(const Account& a, const RequestFrame& frame, ReplyRecord& r, Outcome& out) {
  const std::string reply = "reply 309 " + Uin(a) + ": ";
  std::string why;
  if (out.fault.mode == FaultMode::Refuse) why = "fault refuse@308";
  else if (frame.GameSignature != a.GameSignature) why = "game signature not accepted";
  if (!why.empty()) {
    r.verdict = Verdict::Refused;
    r.ulResult = a.ulRefuseResult;
    out.lstLog.push_back(reply + Refused(r.ulResult, why));
    return true;
  }
  std::vector<uint16_t> candidates(kSessionCandidates);
  for (uint16_t& id : candidates) id = random();
  SessionOpening opening;
  std::string error;
  if (!store.OpenSession(a.dwUin, candidates, opening, error)) {
    out.lstLog.push_back("store unavailable (" + error + "), closing");
    return false;
  }
  if (opening.state != SessionOpening::State::Open) {
    r.verdict = Verdict::Throttled;
    r.ulResult = codes.ulThrottled;
    out.lstLog.push_back(reply + Refused(r.ulResult, opening.state == SessionOpening::State::Throttled
                                                         ? "too many requests 308 of this UIN"
                                                         : "no free session ID for this UIN"));
    return true;
  }
  r.verdict = Verdict::Questions;
  r.ulResult = kResultQuestions;
  r.ushSourceId = opening.ushId;
  r.ushDestinationId = kServerId;
  out.lstLog.push_back(reply + Count(a.Items.size(), "item") + ", session " + std::to_string(opening.ushId));
  return true;
}

bool Exchange::OnAnswer(const Account& a, const RequestFrame& frame, const RequestBody& body,
                        ReplyRecord& r, Outcome& out) {
  const std::string reply = "reply 311 " + Uin(a) + ": ";
  const auto refuse = [&](Verdict verdict, uint32_t ulResult, const std::string& why) {
    r.verdict = verdict;
    r.ulResult = ulResult;
    out.lstLog.push_back(reply + Refused(ulResult, why));
    return true;
  };
  if (out.fault.mode == FaultMode::Refuse) return refuse(Verdict::Refused, a.ulRefuseResult, "fault refuse@310");
  if (frame.GameSignature != a.GameSignature)
    return refuse(Verdict::Refused, a.ulRefuseResult, "game signature not accepted");
  const std::string noSession = "no verification under way for this session";
  if (body.Head.ushDestinationId != kServerId) return refuse(Verdict::Refused, a.ulRefuseResult, noSession);

  std::string why;  // stays empty when every answer is right
  CheckAnswers(a.Items, std::get<AnswerBody>(body.Fields), why);
  SessionUse use;
  std::string error;
  if (!store.UseSession(a.dwUin, body.Head.ushSourceId, why.empty(), use, error)) {
    out.lstLog.push_back("store unavailable (" + error + "), closing");
    return false;
  }
  switch (use.state) {
    case SessionUse::State::Locked:
      return refuse(Verdict::Locked, codes.ulLocked, "the failure budget is spent (too many wrong answers)");
    case SessionUse::State::NotOpen:
      return refuse(Verdict::Refused, a.ulRefuseResult, noSession);
    case SessionUse::State::Counted:
      break;
  }
  if (!why.empty())
    return refuse(Verdict::Refused, a.ulRefuseResult, why + " (" + Count(use.nFailures, "wrong answer") +
                                                          " in the failure period)");
  r.verdict = Verdict::Verified;
  r.ulResult = kResultVerified;
  out.lstLog.push_back(reply + "verified, signature key of " + Count(a.SppKey.size(), "byte"));
  return true;
}

// The frame goes into the sealing because a reply is bound to the nonce of the request it answers.
// An empty result means that building or sealing failed, and the connection is then closed.
void Exchange::Send(const Account& a, const RequestFrame& frame, const ReplyRecord& reply, Outcome& out) {
  out.Reply = SealReply(a, frame, BuildReplyBody(a, reply));
  if (out.Reply.empty()) {
    out.lstLog.push_back("cannot build the reply for UIN " + std::to_string(a.dwUin) + ", closing");
    out.fault = Fault{};
    return;  // out.bClose is still set
  }
  out.bClose = false;
  // RefusedBeforehand() has turned this fault into a refusal, so it is cleared and
  // Connection::Deliver() sends the reply as a plain one.
  if (out.fault.mode == FaultMode::Refuse) out.fault = Fault{};  // already applied
}

}  // namespace authsrv
