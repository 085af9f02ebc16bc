#include "server/exchange/SealReply.h"

#include "server/codec/Crypto.h"
#include "server/codec/Reply.h"

namespace authsrv {

std::vector<uint8_t> SealReply(const Account& a, const RequestFrame& request,
                               const std::vector<uint8_t>& plainBody) {
  if (plainBody.empty()) return {};
  // Bound to the request it answers: sealed with that request's nonce as associated data.
  const std::vector<uint8_t> sealed = Seal(a.ReplyKey, plainBody, request.SealedBody.data(), kNonceBytes);
  return sealed.empty() ? sealed : FrameReply(request.ushBusinessCode, a.dwUin, sealed);
}

}  // namespace authsrv
