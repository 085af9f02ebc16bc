#include "SoakPlan.h"

namespace soaktest {

const char* FaultName(Fault eFault) {
  switch (eFault) {
    case Fault::None:
      return "none";
    case Fault::Refusal:
      return "refusal";
    case Fault::ConnectError:
      return "connect error";
    case Fault::CloseBeforeSend:
      return "close before send";
    case Fault::CloseAfterSend:
      return "close after send";
    case Fault::Garbage:
      return "garbage reply";
    case Fault::Truncated:
      return "truncated reply";
    case Fault::ConnectRefused:
      return "Connect refused";
    case Fault::SendRefused:
      return "Send refused";
    case Fault::ReconnectRefused:
      return "Reconnect refused";
    case Fault::SilentServer:
      return "silent server";
    case Fault::ConnectHangs:
      return "connect hangs";
    case Fault::EncodeFails:
      return "encoding fails";
    case Fault::Count:
      break;
  }
  return "?";
}

// CloseBeforeSend at Answer310 with bReleaseAfter reads "close before send at 310, released
// afterwards".
std::string Describe(const Plan& plan) {
  std::string strText = FaultName(plan.eFault);
  strText += plan.eStage == Stage::Verify308 ? " at 308" : " at 310";
  if (plan.eRelease == HostRelease::InQuestion) strText += ", released in OnVerifyQuestion";
  if (plan.eRelease == HostRelease::InTerminal) strText += ", released in the terminal event";
  if (plan.bAnswerInsideEvent) strText += ", answered inside the event";
  if (plan.bReleaseAfter) strText += ", released afterwards";
  return strText;
}

Plan SoakRandom::DrawPlan() {
  Plan plan;
  plan.eFault = static_cast<Fault>(Below(static_cast<uint32_t>(Fault::Count)));
  // Without a connection to lose, these three have nothing to do at 310: the answer goes out
  // on the connection reply 309 came on.
  const bool bOnly308 = plan.eFault == Fault::ConnectRefused || plan.eFault == Fault::ReconnectRefused ||
                        plan.eFault == Fault::ConnectHangs;
  plan.eStage = bOnly308 || OneIn(2) ? Stage::Verify308 : Stage::Answer310;
  const uint32_t nRelease = Below(8);
  plan.eRelease = nRelease == 0   ? HostRelease::InQuestion
                  : nRelease == 1 ? HostRelease::InTerminal
                                  : HostRelease::Never;
  // A close before the answer goes out needs a host that answers after the event.
  plan.bAnswerInsideEvent =
      OneIn(2) && !(plan.eFault == Fault::CloseBeforeSend && plan.eStage == Stage::Answer310);
  plan.bReleaseAfter = OneIn(4);
  return plan;
}

}  // namespace soaktest
