#include "server/Exchange.h"

#include <time.h>

#include "server/AnswerCheck.h"
#include "server/Crypto.h"
#include "server/Reply.h"

namespace authsrv {
namespace {

std::string Count(size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string Refused(const Account& a, const std::string& why) {
  return "refused (result " + std::to_string(a.ulRefuseResult) + "): " + why;
}

}  // namespace

uint32_t Exchange::SystemSeconds() { return static_cast<uint32_t>(::time(nullptr)); }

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
  if (out.ushCommand == kCmdVerify) OnVerify(a, frame, body, out);
  else OnAnswer(a, frame, body, out);
  return out;
}

void Exchange::OnVerify(const Account& a, const RequestFrame& frame, const RequestBody& body,
                        Outcome& out) {
  const VerifyBody& v = std::get<VerifyBody>(body.Fields);
  const std::string uin = "UIN " + std::to_string(a.dwUin);
  out.lstLog.push_back("request 308 " + uin + " business code " + std::to_string(frame.ushBusinessCode) +
                       ": business " + std::to_string(v.dwBusinessID) + ", operation " +
                       std::to_string(v.dwOperationType) + "/" + std::to_string(v.dwSubOperatureType) +
                       ", app " + std::to_string(v.dwAppId) + ", to " + std::to_string(v.dwToUin) +
                       ", money " + std::to_string(v.dwMoney) + ", extra " +
                       Count(v.ExtraData.size(), "byte"));
  ReplyHead head;
  head.ushCommand = kCmdVerifyInfo;
  head.dwUin = a.dwUin;
  head.dwTimestamp = now();
  std::string why;
  if (out.fault.mode == FaultMode::Refuse) why = "fault refuse@308";
  else if (frame.GameSignature != a.GameSignature) why = "game signature not accepted";
  if (!why.empty()) {
    head.ulResult = a.ulRefuseResult;
    out.lstLog.push_back("reply 309 " + uin + ": " + Refused(a, why));
    Send(a, frame, EncodeVerifyInfoBody(head, a.strRefuseMessage, {}), out);
    return;
  }
  head.ulResult = kResultQuestions;
  head.ushSourceId = sessions.Open(a.dwUin);
  head.ushDestinationId = kServerId;
  out.lstLog.push_back("reply 309 " + uin + ": " + Count(a.Items.size(), "item") + ", session " +
                       std::to_string(head.ushSourceId));
  Send(a, frame, EncodeVerifyInfoBody(head, std::string(), a.Items), out);
}

void Exchange::OnAnswer(const Account& a, const RequestFrame& frame, const RequestBody& body,
                        Outcome& out) {
  const AnswerBody& answers = std::get<AnswerBody>(body.Fields);
  const std::string uin = "UIN " + std::to_string(a.dwUin);
  out.lstLog.push_back("request 310 " + uin + " session " + std::to_string(body.Head.ushSourceId) +
                       ": " + Count(answers.Items.size(), "item"));
  ReplyHead head;
  head.ushCommand = kCmdVerifyResult;
  head.ushSourceId = body.Head.ushSourceId;
  head.ushDestinationId = body.Head.ushDestinationId;
  head.dwUin = a.dwUin;
  head.dwTimestamp = now();
  std::string why;
  if (out.fault.mode == FaultMode::Refuse) {
    why = "fault refuse@310";
  } else if (frame.GameSignature != a.GameSignature) {
    why = "game signature not accepted";
  } else if (body.Head.ushDestinationId != kServerId ||
             !sessions.Close(body.Head.ushSourceId, a.dwUin)) {
    why = "no verification under way for this session";
  } else {
    CheckAnswers(a.Items, answers, why);  // leaves why empty when every answer is right
  }
  if (!why.empty()) {
    head.ulResult = a.ulRefuseResult;
    out.lstLog.push_back("reply 311 " + uin + ": " + Refused(a, why));
    Send(a, frame, EncodeVerifyResultBody(head, {}, a.strRefuseMessage), out);
    return;
  }
  head.ulResult = kResultVerified;
  out.lstLog.push_back("reply 311 " + uin + ": verified, signature key of " +
                       Count(a.SppKey.size(), "byte"));
  Send(a, frame, EncodeVerifyResultBody(head, a.SppKey, a.strSuccessMessage), out);
}

void Exchange::Send(const Account& a, const RequestFrame& frame, const std::vector<uint8_t>& plainBody,
                    Outcome& out) {
  // Bound to the request it answers: sealed with that request's nonce as associated data.
  const std::vector<uint8_t> sealed =
      plainBody.empty() ? plainBody
                        : Seal(DeriveKey(KeyText(a.LoginKey), "reply"), plainBody,
                               frame.SealedBody.data(), kNonceBytes);
  out.Reply = sealed.empty() ? sealed : FrameReply(frame.ushBusinessCode, a.dwUin, sealed);
  if (out.Reply.empty()) {
    out.lstLog.push_back("cannot build the reply for UIN " + std::to_string(a.dwUin) + ", closing");
    out.fault = Fault{};
    return;  // out.bClose is still set
  }
  out.bClose = false;
  if (out.fault.mode == FaultMode::Refuse) out.fault = Fault{};  // already applied
}

}  // namespace authsrv
