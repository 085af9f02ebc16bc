#include "SoakDriver.h"

#include <algorithm>

#include "authaccount/AccountFixture.h"
#include "module/ModuleHost.h"
#include "mosri/Factory.h"

namespace soaktest {

using authtest::Bytes;

namespace {
const DWORD kTickMs = 1000;
const DWORD kOverallLimitMs = 60000;
const DWORD kAttemptLimitMs = 2900;
// After a verification ended: longer than any limit of the exchange, so a late event shows.
const DWORD kQuietMs = kOverallLimitMs + 5 * kTickMs;
// What stays alive with an initialised component: its TCP client and its timer.
const int kServiceComponents = 2;
}  // namespace

// Static because the tick source is a plain function with no object to ask. Drivers alive at the
// same time would therefore share one clock.
DWORD SoakDriver::s_dwNow = 0;

SoakDriver::SoakDriver(SoakRandom& random, ITestFactoryControl* pFactory, DWORD dwStartTick)
    : m_random(random), m_pFactory(pFactory) {
  s_dwNow = dwStartTick;
  m_pfnPreviousClock = SetTickSource(&SoakDriver::Clock);
}

// The account is released while the driver's clock is still in place; only then does the previous
// tick source come back.
SoakDriver::~SoakDriver() {
  m_host.ReleaseAccount();
  SetTickSource(m_pfnPreviousClock);
}

// Keeps the first failure, since later ones may only follow from it. The result is false so that a
// check can fail and return in one statement.
bool SoakDriver::Fail(const std::string& strText) {
  if (m_strFailure.empty()) m_strFailure = strText;
  return false;
}

bool SoakDriver::CreateAccount() {
  m_pFactory->Reset();
  m_pFactory->SetLogFlags(MOSRI_LOG_ERROR | MOSRI_LOG_TRACE, 0);
  m_pFactory->SetRegistry(1, 1, authtest::kRootPath);
  IComponent* pComponent = CreateModuleComponent(MOSRI_ID_AUTH_ACCOUNT, 0);
  if (!pComponent) return Fail("component 1250 was not created");
  // The host holds the component from here on, so the destructor's ReleaseAccount also reaches one
  // whose later step fails.
  m_host.pAccount = static_cast<IAuthAccount*>(pComponent);
  IAuthAccount* pAccount = m_host.pAccount;
  pAccount->Advise(static_cast<IAuthAccountEvents*>(&m_host), 0);
  pAccount->SetBusinessCode(authtest::kBusinessCode);
  if (pAccount->Initialize(nullptr) != 1) return Fail("Initialize failed");
  if (pAccount->SetLoginInfo(authtest::kUin, authtest::kLoginKey, sizeof authtest::kLoginKey,
                             authtest::kLoginKey, sizeof authtest::kLoginKey) != 1)
    return Fail("SetLoginInfo failed");
  return true;
}

// An empty result means failure, with the reason in m_strFailure. The account stays for the next
// call unless the plan releases it, so one component can go through many verifications.
std::string SoakDriver::Run(const Plan& plan) {
  m_strFailure.clear();
  m_strOutcome.clear();
  if (!m_host.pAccount && !CreateAccount()) return "";
  m_host.BeginVerification(plan);
  // TickUntilReconnect looks for a Reconnect in the factory's journal, so calls of an earlier
  // verification must not be left there.
  m_pFactory->ClearCalls();
  Exchange(plan);
  // Knobs a fault turned are turned back whatever happened.
  m_pFactory->SetConnectResult(1);
  m_pFactory->SetSendResult(1);
  m_pFactory->SetReconnectResult(1);
  m_pFactory->SetCipherOutputSize(MOSRI_ID_REQUEST_CIPHER, -1);
  if (!m_strFailure.empty()) return "";

  // The counts are taken before the quiet time and compared after it. This also covers an account
  // released inside the question event: ticking on shows whether it still reports anything.
  const int nTerminal = m_host.TerminalEvents();
  const int nQuestions = m_host.nQuestions;
  PassTime(kQuietMs);
  if (m_host.TerminalEvents() != nTerminal || m_host.nQuestions != nQuestions) {
    Fail("an event arrived after the verification had ended");
    return "";
  }
  if (m_host.pAccount && plan.bReleaseAfter) m_host.ReleaseAccount();
  if (!(m_host.pAccount ? CheckAlive() : CheckNothingAlive())) return "";
  return m_strOutcome;
}

bool SoakDriver::ReleaseAndCheck() {
  m_host.ReleaseAccount();
  return CheckNothingAlive();
}

bool SoakDriver::CheckAlive() {
  if (LiveComponentCount() != 1)
    return Fail("the module lists " + std::to_string(LiveComponentCount()) + " components, not 1");
  if (m_pFactory->LiveComponentCount(0) != kServiceComponents)
    return Fail("the factory has " + std::to_string(m_pFactory->LiveComponentCount(0)) +
                " live components besides the factory, not 2");
  return true;
}

bool SoakDriver::CheckNothingAlive() {
  if (LiveComponentCount() != 0)
    return Fail("leak: the module still lists " + std::to_string(LiveComponentCount()) + " components");
  if (m_pFactory->LiveComponentCount(0) != 0)
    return Fail("leak: " + std::to_string(m_pFactory->LiveComponentCount(0)) + " factory components alive");
  return true;
}

void SoakDriver::Exchange(const Plan& plan) {
  const bool bAt308 = plan.eStage == Stage::Verify308;
  const Fault eFault308 = bAt308 ? plan.eFault : Fault::None;
  const Fault eFault310 = bAt308 ? Fault::None : plan.eFault;
  IAuthAccount* pAccount = m_host.pAccount;

  if (eFault308 == Fault::ConnectRefused) m_pFactory->SetConnectResult(0);
  const DWORD dwStarted = pAccount->VerifyAuthSignature(1, 2, 3, 4, 20002, 500, nullptr, 0);
  if (eFault308 == Fault::ConnectRefused) {
    if (dwStarted != 0) {
      Fail("VerifyAuthSignature succeeded with Connect refused");
      return;
    }
    if (NoEvents("a refused Connect")) m_strOutcome = "call refused";
    return;
  }
  if (dwStarted != 1) {
    Fail("VerifyAuthSignature gave " + std::to_string(dwStarted));
    return;
  }
  if (!Deliver308(eFault308)) return;

  if (eFault308 == Fault::Refusal) {
    authtest::ReplyHead head;
    head.ulResult = RefusalResult(1);
    Receive(authtest::Reply309(head, "refused"));
    EndInError(AUTH_ERR_SERVER, "server refused");
    return;
  }
  // The 310 fault is armed before the questions arrive: a host may answer inside the event.
  if (eFault310 == Fault::EncodeFails) m_pFactory->SetCipherOutputSize(MOSRI_ID_REQUEST_CIPHER, 0);
  if (eFault310 == Fault::SendRefused) m_pFactory->SetSendResult(0);
  const int nSent = m_pFactory->SentCount();
  Receive(GoodReply309());
  if (m_host.nQuestions != 1) {
    Fail("no OnVerifyQuestion for reply 309");
    return;
  }
  if (plan.eRelease == HostRelease::InQuestion) {
    if (m_host.pAccount || m_host.TerminalEvents() != 0) {
      Fail("a release inside OnVerifyQuestion did not end the verification quietly");
      return;
    }
    m_strOutcome = "released while answering";
    return;
  }
  if (eFault310 == Fault::CloseBeforeSend) {
    // The server closes the connection it kept open while the player answers.
    m_pFactory->FireClose(0);
    EndInError(AUTH_ERR_CONNECT, "connection lost");
    return;
  }
  const long nAnswered = plan.bAnswerInsideEvent
                             ? m_host.nAnswerResult
                             : static_cast<long>(pAccount->VerifyAnswer(&SoakHost::Answers()));
  if (eFault310 == Fault::EncodeFails) {
    if (nAnswered != 0) {
      Fail("VerifyAnswer succeeded with no cipher output");
      return;
    }
    if (NoEvents("an answer that cannot be encoded")) m_strOutcome = "call refused";
    return;
  }
  if (nAnswered != 1) {
    Fail("VerifyAnswer gave " + std::to_string(nAnswered));
    return;
  }
  if (m_pFactory->SentCount() != nSent + 1) {
    Fail("request 310 was not sent");
    return;
  }
  if (!Deliver310(eFault310)) return;

  if (eFault310 == Fault::Refusal) {
    Receive(Reply311(RefusalResult(0)));
    EndInError(AUTH_ERR_SERVER, "server refused");
  } else {
    Receive(Reply311(0));
    EndInSignature();
  }
}

// True means that request 308 is out and its reply may come, be it at the first try or after a
// reconnect. The first switch takes the faults that strike before or during the send, the second
// those that need a request already sent.
bool SoakDriver::Deliver308(Fault eFault) {
  switch (eFault) {
    case Fault::ConnectHangs:
      return EndAfterTimeout();
    case Fault::CloseBeforeSend:
      m_pFactory->FireClose(0);
      return EndInError(AUTH_ERR_CONNECT, "connection lost");
    case Fault::ConnectError:
      m_pFactory->FireError(0);
      return EndInError(AUTH_ERR_CONNECT, "connection lost");
    case Fault::EncodeFails:
      m_pFactory->SetCipherOutputSize(MOSRI_ID_REQUEST_CIPHER, 0);
      m_pFactory->FireConnectSuccess();
      return EndInError(AUTH_ERR_NONE, "not encoded");
    // A request that cannot be encoded still ends in OnAuthError, but with the code AUTH_ERR_NONE.
    case Fault::SendRefused:
      m_pFactory->SetSendResult(0);
      m_pFactory->FireConnectSuccess();
      // Turned back at once, because the resend after the reconnect has to get through.
      m_pFactory->SetSendResult(1);
      return NoEvents("a refused Send") && ReconnectAndResend();
    default:
      break;
  }
  if (!ConnectAndSend()) return false;
  switch (eFault) {
    case Fault::CloseAfterSend:
      m_pFactory->FireClose(0);
      return EndInError(AUTH_ERR_CONNECT, "connection lost");
    case Fault::Garbage:
      // An unreadable reply 309 raises no event; the component waits for its single-attempt limit,
      // reconnects and sends the request again.
      Receive(Garbage());
      return NoEvents("a garbage reply") && ReconnectAndResend();
    case Fault::Truncated:
      Receive(Truncated(GoodReply309()));
      return NoEvents("a truncated reply") && ReconnectAndResend();
    case Fault::SilentServer:
      return ReconnectAndResend();
    case Fault::ReconnectRefused:
      // The refused Reconnect is still found in the journal, and the error must be there by the
      // time that tick returns.
      m_pFactory->SetReconnectResult(0);
      if (!TickUntilReconnect()) return false;
      return EndInError(AUTH_ERR_CONNECT, "connection lost");
    default:
      return true;
  }
}

// Unlike request 308, request 310 is not sent again here: an unreadable or absent reply leaves the
// exchange waiting for the overall limit.
bool SoakDriver::Deliver310(Fault eFault) {
  switch (eFault) {
    case Fault::ConnectError:
      // Reported while nothing is connecting: ignored, the exchange goes on.
      m_pFactory->FireError(0);
      return NoEvents("an error while sent");
    case Fault::CloseAfterSend:
      m_pFactory->FireClose(0);
      return EndInError(AUTH_ERR_CONNECT, "connection lost");
    case Fault::Garbage:
      Receive(Garbage());
      return EndAfterTimeout();
    case Fault::Truncated:
      Receive(Truncated(Reply311(0)));
      return EndAfterTimeout();
    case Fault::SilentServer:
    case Fault::SendRefused:
      // On the connection of reply 309 only the overall limit watches the answer.
      return EndAfterTimeout();
    default:
      return true;
  }
}

bool SoakDriver::ConnectAndSend() {
  const int nSent = m_pFactory->SentCount();
  if (m_pFactory->FireConnectSuccess() != 1) return Fail("no sink on the TCP client");
  // No tick lies between, so the request must go out within the connect event itself.
  if (m_pFactory->SentCount() != nSent + 1) return Fail("the request did not go out on connect");
  return NoEvents("the connection");
}

bool SoakDriver::ReconnectAndResend() {
  const Bytes first = LastSent();
  if (!(TickUntilReconnect() && NoEvents("a reconnect") && ConnectAndSend())) return false;
  // The same request again; only its timestamp (calendar seconds) may have moved on.
  Bytes again = LastSent();
  // The first request's timestamp is copied over the second's, so the comparison covers all the
  // other bytes. The offset depends on the signature's length, and CreateAccount passes kLoginKey
  // as the signature too. Requests of different length are left as they are and fail the
  // comparison.
  const size_t nAt = authtest::TimestampOffset(sizeof authtest::kLoginKey);
  if (again.size() == first.size() && again.size() >= nAt + 4)
    std::copy(first.begin() + nAt, first.begin() + nAt + 4, again.begin() + nAt);
  if (again != first) return Fail("the resent request differs from the first");
  return true;
}

Bytes SoakDriver::LastSent() const {
  const int nCount = m_pFactory->SentCount();
  if (nCount < 1) return {};
  const unsigned char* pBytes = m_pFactory->SentBytes(nCount - 1);
  return Bytes(pBytes, pBytes + m_pFactory->SentLength(nCount - 1));
}

bool SoakDriver::TickUntilReconnect() {
  // Ticks at 1000, 2000 and 3000 ms: the limit of 2900 is first passed at the third, and 4000 is
  // beyond 2900 + 1000, so there is no fourth.
  for (DWORD dwElapsed = kTickMs; dwElapsed <= kAttemptLimitMs + kTickMs; dwElapsed += kTickMs) {
    s_dwNow += kTickMs;
    m_pFactory->Tick();
    if (!TestFactoryJournal(m_pFactory, {"Reconnect"}).empty()) return true;
  }
  return Fail("no Reconnect within one tick after the single-attempt limit");
}

// Steps in whole ticks and stops early at the first new terminal event; the result is the time
// that really passed.
DWORD SoakDriver::PassTime(DWORD nMs) {
  const int nTerminal = m_host.TerminalEvents();
  DWORD dwElapsed = 0;
  while (dwElapsed < nMs && m_host.TerminalEvents() == nTerminal) {
    s_dwNow += kTickMs;
    dwElapsed += kTickMs;
    m_pFactory->Tick();
  }
  return dwElapsed;
}

bool SoakDriver::EndAfterTimeout() {
  const DWORD dwElapsed = PassTime(kQuietMs);
  if (!EndInError(AUTH_ERR_TIMEOUT, "time-out")) return false;
  // The first tick past the limit reports it.
  if (dwElapsed <= kOverallLimitMs || dwElapsed > kOverallLimitMs + kTickMs)
    return Fail("the overall time-out came after " + std::to_string(dwElapsed) + " ms");
  return false;
}

bool SoakDriver::EndInError(uint32_t dwCode, const char* lpszOutcome) {
  if (m_host.nErrors != 1 || m_host.nSignatures != 0)
    return Fail(std::to_string(m_host.nErrors) + " OnAuthError and " + std::to_string(m_host.nSignatures) +
                " OnAuthSignature where one " + lpszOutcome + " error was due");
  if (m_host.dwLastErrorCode != dwCode)
    return Fail(std::string(lpszOutcome) + " reported with code " + std::to_string(m_host.dwLastErrorCode));
  m_strOutcome = lpszOutcome;
  return false;  // the verification is over
}

bool SoakDriver::EndInSignature() {
  if (m_host.nSignatures != 1 || m_host.nErrors != 0)
    return Fail(std::to_string(m_host.nSignatures) + " OnAuthSignature and " +
                std::to_string(m_host.nErrors) + " OnAuthError for an accepted answer");
  // Reply311 sends a key of 32 bytes; the host must be handed one of the same length.
  if (m_host.nLastKeyLength != 32) return Fail("the signature key lost its length");
  m_strOutcome = "signature";
  return false;
}

bool SoakDriver::NoEvents(const char* lpszStep) {
  if (m_host.TerminalEvents() != 0) return Fail(std::string("a terminal event after ") + lpszStep);
  return true;
}

void SoakDriver::Receive(const Bytes& packet) {
  m_pFactory->FireReceive(packet.data(), static_cast<int>(packet.size()));
}

Bytes SoakDriver::Garbage() {
  Bytes bytes(1 + m_random.Below(80));
  for (unsigned char& b : bytes) b = m_random.Byte();
  return bytes;
}

Bytes SoakDriver::Truncated(const Bytes& packet) {
  // Keeps at least one byte and drops at least one: a packet of 100 bytes gives 1 to 99. The
  // packet must have two bytes or more.
  return Bytes(packet.begin(), packet.begin() + 1 + m_random.Below(uint32_t(packet.size() - 1)));
}

Bytes SoakDriver::GoodReply309() {
  authtest::ReplyHead head;
  const uint16_t ids[3] = {11, 12, 13};
  const std::string texts[3] = {"q1", "q2", "q3"};
  const Bytes items = authtest::ByteWriter().U8(0).U8(1).Raw(authtest::QuestionsItem(ids, texts, 3)).Get();
  return authtest::Reply309(head, "", items);
}

Bytes SoakDriver::Reply311(uint32_t ulResult) {
  authtest::ReplyHead head;
  head.ulResult = ulResult;
  return authtest::Reply311(head, Bytes(32, 0x6B), ulResult ? "refused" : "");
}

// For an accepted result of 1 this gives 0 or a number from 2 up, for 0 it gives 1 or a number
// from 2 up. The last line matters for larger accepted values, which the random number could hit:
// 5 would then become 6.
uint32_t SoakDriver::RefusalResult(uint32_t ulAccepted) {
  uint32_t ulResult = m_random.OneIn(2) ? ulAccepted ^ 1 : static_cast<uint32_t>(2 + m_random.Below(1000));
  return ulResult == ulAccepted ? ulAccepted + 1 : ulResult;
}

}  // namespace soaktest
