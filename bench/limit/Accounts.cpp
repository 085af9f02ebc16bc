#include "bench/limit/Accounts.h"

#include <algorithm>

#include "server/codec/Reply.h"
#include "server/exchange/Exchange.h"
#include "server/store/Limits.h"
#include "server/store/ReplyRecord.h"

namespace bench::limit {
namespace {

authsrv::ReplyRecord Record(uint16_t ushCommand, authsrv::Verdict verdict, uint32_t ulResult) {
  authsrv::ReplyRecord r;
  r.ushCommand = ushCommand;
  r.verdict = verdict;
  r.ulResult = ulResult;
  return r;
}

// The reply's frame around its body, with a nonce and a tag of zeros to be overwritten.
std::vector<uint8_t> Framed(const authsrv::Account& a, const authsrv::ReplyRecord& r) {
  std::vector<uint8_t> body = authsrv::BuildReplyBody(a, r);
  if (body.empty()) return body;
  std::vector<uint8_t> room(kGcmOverhead + body.size(), 0);
  std::copy(body.begin(), body.end(), room.begin() + kGcmNonce);
  return authsrv::FrameReply(0, a.dwUin, room);
}

}  // namespace

Account::Account(authsrv::Account a)
    : account(std::move(a)),
      requests(authsrv::KeyText(account.LoginKey), "request"),
      replies(authsrv::KeyText(account.LoginKey), "reply") {
  using authsrv::Verdict;
  const authsrv::RefusalCodes codes;
  authsrv::ReplyRecord questions =
      Record(authsrv::kCmdVerifyInfo, Verdict::Questions, authsrv::kResultQuestions);
  questions.ushDestinationId = authsrv::kServerId;
  lstReplies[kQuestions] = Framed(account, questions);
  lstReplies[kRefused309] =
      Framed(account, Record(authsrv::kCmdVerifyInfo, Verdict::Refused, account.ulRefuseResult));
  lstReplies[kVerified] =
      Framed(account, Record(authsrv::kCmdVerifyResult, Verdict::Verified, authsrv::kResultVerified));
  lstReplies[kRefused311] =
      Framed(account, Record(authsrv::kCmdVerifyResult, Verdict::Refused, account.ulRefuseResult));
  lstReplies[kLocked] = Framed(account, Record(authsrv::kCmdVerifyResult, Verdict::Locked, codes.ulLocked));
  lstReplies[kReplayed309] =
      Framed(account, Record(authsrv::kCmdVerifyInfo, Verdict::Replayed, codes.ulReplayed));
  lstReplies[kReplayed311] =
      Framed(account, Record(authsrv::kCmdVerifyResult, Verdict::Replayed, codes.ulReplayed));
}

bool Accounts::Load(const std::string& strPath, std::string& error) {
  authsrv::AccountTable table;
  if (!authsrv::LoadAccounts(strPath, table, error)) return false;
  for (auto& [dwUin, a] : table) {
    auto account = std::make_unique<Account>(std::move(a));
    for (const auto& reply : account->lstReplies) {
      if (reply.empty()) {
        error = "account " + std::to_string(dwUin) + ": a reply does not fit its lengths";
        return false;
      }
      m_nLongest = std::max(m_nLongest, reply.size());
    }
    m_accounts.emplace(dwUin, std::move(account));
  }
  return true;
}

}  // namespace bench::limit
