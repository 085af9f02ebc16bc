// The one place a reply body is sealed and framed, for the request it answers: a first reply
// and the reply a resent request gets again both come through here.
#pragma once

#include <stdint.h>

#include <vector>

#include "server/accounts/Accounts.h"
#include "server/codec/Request.h"

namespace authsrv {

// The whole reply packet, or nothing when the body is empty or does not fit a frame.
std::vector<uint8_t> SealReply(const Account& a, const RequestFrame& request,
                               const std::vector<uint8_t>& plainBody);

}  // namespace authsrv
