// What the limit server holds per account, made once when it starts: the two ciphers (keys
// derived and handles opened once) and each reply it can send as a whole packet, built by the
// reference server's own encoder, so that a reply is a copy with its few fields patched and
// then sealed. Owns the accounts; a pointer to one lives as long as the table.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/common/Gcm.h"
#include "server/accounts/Accounts.h"

namespace bench::limit {

// The replies of an account, by what was decided.
enum Reply {
  kQuestions,    // 309 with the items: a session opened
  kRefused309,   // 309 refused: the game signature, or no session ID free
  kVerified,     // 311 with the signature key
  kRefused311,   // 311 refused: a wrong answer, or no such open session
  kLocked,       // 311: the failure budget is spent
  kReplayed309,  // a timestamp older than the nonce memory, or as far ahead
  kReplayed311,
  kReplies
};

struct Account {
  explicit Account(authsrv::Account account);
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;

  authsrv::Account account;
  Gcm requests, replies;
  std::vector<uint8_t> lstReplies[kReplies];  // framed, with room for the nonce and the tag
};

class Accounts {
 public:
  // False with the reason when the file cannot be read.
  bool Load(const std::string& strPath, std::string& error);
  // Its ciphers change state with each message: one thread uses them.
  Account* Find(uint32_t dwUin) {
    const auto it = m_accounts.find(dwUin);
    return it == m_accounts.end() ? nullptr : it->second.get();
  }
  size_t Size() const { return m_accounts.size(); }
  // The longest reply of all, for one buffer that fits every one.
  size_t LongestReply() const { return m_nLongest; }

 private:
  std::unordered_map<uint32_t, std::unique_ptr<Account>> m_accounts;
  size_t m_nLongest = 0;
};

// Where a framed reply's fields lie (the body starts after the frame's 18 bytes and the nonce).
enum : size_t {
  kReplyBusinessCode = 2,
  kReplySealed = 18,
  kReplyBody = kReplySealed + kGcmNonce,
  kReplySourceId = kReplyBody + 12,
  kReplyDestinationId = kReplyBody + 14,
  kReplyTimestamp = kReplyBody + 20,
};

}  // namespace bench::limit
