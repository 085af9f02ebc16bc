#include "server/store/ReplyRecord.h"

#include "server/codec/Reply.h"

namespace authsrv {

std::string RefusalMessage(const Account& a, Verdict verdict) {
  switch (verdict) {
    case Verdict::Locked:
      return "密保验证失败次数过多，请稍后再试";
    case Verdict::Throttled:
      return "验证请求过于频繁，请稍后再试";
    case Verdict::Replayed:
      return "请求已过期，请重新验证";
    case Verdict::Refused:
      return a.strRefuseMessage;
    case Verdict::Questions:
    case Verdict::Verified:
      break;
  }
  return std::string();
}

std::vector<uint8_t> BuildReplyBody(const Account& a, const ReplyRecord& r) {
  ReplyHead head;
  head.ushCommand = r.ushCommand;
  head.ushSourceId = r.ushSourceId;
  head.ushDestinationId = r.ushDestinationId;
  head.dwUin = a.dwUin;
  head.dwTimestamp = r.dwTimestamp;
  head.ulResult = r.ulResult;
  if (r.ushCommand == kCmdVerifyInfo)
    return r.verdict == Verdict::Questions ? EncodeVerifyInfoBody(head, std::string(), a.Items)
                                           : EncodeVerifyInfoBody(head, RefusalMessage(a, r.verdict), {});
  return r.verdict == Verdict::Verified ? EncodeVerifyResultBody(head, a.SppKey, a.strSuccessMessage)
                                        : EncodeVerifyResultBody(head, {}, RefusalMessage(a, r.verdict));
}

}  // namespace authsrv
