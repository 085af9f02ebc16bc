// Records as a shared store holds them: a reply as a short line of numbers, sealed with an
// HMAC-SHA256 under the store key that binds it to its UIN and to the request it answers, so
// that a record written, changed or moved by anyone without the key is never answered from.
// What a reply is bound to: a 308's reply to the request's nonce; a 310's reply to the session
// and the answers (their digest), so that it answers a resend of those answers alone.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "server/store/ReplyRecord.h"
#include "server/store/StoreKey.h"

namespace authsrv {

// The answers of a 310 for a session of the UIN, as a digest under the key: equal answers give
// equal digests, and nothing of the answers can be read from it.
Mac AnswersDigest(Signer& signer, uint32_t dwUin, uint16_t ushId, const std::vector<uint8_t>& answers);

// What a reply is bound to (see above).
std::string BindingOfNonce(const uint8_t* pNonce, size_t nNonce);
std::string BindingOfAnswers(const Mac& answers);

// A record's text before and after its source ID, the one field a 308's candidates vary:
// "HEAD ID TAIL MAC" is its sealed line, the tail ending in the space before the MAC.
struct RecordText {
  std::string strHead, strTail;
};
RecordText TextAroundSource(const ReplyRecord& r);
// The MAC, in hex, that seals a record's text for this UIN and binding.
std::string MacHex(Signer& signer, uint32_t dwUin, const std::string& strBinding, const std::string& text);

// "TEXT MAC": the record's six numbers and the MAC over UIN, binding and text, in hex.
std::string SealRecord(Signer& signer, uint32_t dwUin, const std::string& strBinding, const ReplyRecord& r);
// The record of a sealed line whose MAC holds for this UIN and binding; false otherwise.
bool OpenRecord(Signer& signer, uint32_t dwUin, const std::string& strBinding, const std::string& sealed,
                ReplyRecord& r);

}  // namespace authsrv
