#include "server/store/StoreRecord.h"

#include <sstream>

#include "server/codec/TextUtil.h"

namespace authsrv {
namespace {

std::string Text(const ReplyRecord& r) {
  const RecordText t = TextAroundSource(r);
  return t.strHead + std::to_string(r.ushSourceId) + t.strTail.substr(0, t.strTail.size() - 1);
}

bool ParseText(const std::string& text, ReplyRecord& r) {
  std::istringstream in(text);
  std::string field;
  uint64_t v[6] = {};
  const uint64_t kMax[6] = {0xFFFF, uint64_t(Verdict::Replayed), 0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF};
  for (int i = 0; i < 6; ++i)
    if (!(in >> field) || !ParseDecimal(field, kMax[i], v[i])) return false;
  if (in >> field) return false;
  r.ushCommand = uint16_t(v[0]);
  r.verdict = Verdict(v[1]);
  r.ulResult = uint32_t(v[2]);
  r.ushSourceId = uint16_t(v[3]);
  r.ushDestinationId = uint16_t(v[4]);
  r.dwTimestamp = uint32_t(v[5]);
  return true;
}

}  // namespace

RecordText TextAroundSource(const ReplyRecord& r) {
  return {std::to_string(r.ushCommand) + " " + std::to_string(int(r.verdict)) + " " +
              std::to_string(r.ulResult) + " ",
          " " + std::to_string(r.ushDestinationId) + " " + std::to_string(r.dwTimestamp) + " "};
}

std::string MacHex(Signer& signer, uint32_t dwUin, const std::string& strBinding, const std::string& text) {
  const Mac mac = signer.Sign({"authsrv record|", std::to_string(dwUin), "|", strBinding, "|", text});
  return HexDigits(mac.data(), mac.size());
}

Mac AnswersDigest(Signer& signer, uint32_t dwUin, uint16_t ushId, const std::vector<uint8_t>& answers) {
  return signer.Sign({"authsrv answers|", std::to_string(dwUin), "|", std::to_string(ushId), "|",
                      std::string_view(reinterpret_cast<const char*>(answers.data()), answers.size())});
}

std::string BindingOfNonce(const uint8_t* pNonce, size_t nNonce) { return "n:" + HexDigits(pNonce, nNonce); }

std::string BindingOfAnswers(const Mac& answers) { return "a:" + HexDigits(answers.data(), answers.size()); }

std::string SealRecord(Signer& signer, uint32_t dwUin, const std::string& strBinding, const ReplyRecord& r) {
  const std::string text = Text(r);
  return text + " " + MacHex(signer, dwUin, strBinding, text);
}

bool OpenRecord(Signer& signer, uint32_t dwUin, const std::string& strBinding, const std::string& sealed,
                ReplyRecord& r) {
  const size_t space = sealed.rfind(' ');
  if (space == std::string::npos) return false;
  const std::string text = sealed.substr(0, space);
  const std::string mac = MacHex(signer, dwUin, strBinding, text);
  const std::string got = sealed.substr(space + 1);
  return got.size() == mac.size() &&
         SameBytes(reinterpret_cast<const uint8_t*>(got.data()), reinterpret_cast<const uint8_t*>(mac.data()),
                   mac.size()) &&
         ParseText(text, r);
}

}  // namespace authsrv
