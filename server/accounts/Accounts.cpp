#include "server/accounts/Accounts.h"

#include <fstream>
#include <set>

#include "server/codec/TextUtil.h"

namespace authsrv {
namespace {

enum {
  kMaxMessage = 128,    // the client keeps at most 128 bytes of a message
  kMaxShortText = 255,  // texts with a 1-byte length
  kMaxCardText = 259,   // the card's prompt has a 2-byte length but a 260-byte field
  kMaxCoordData = 1018,
  kMaxRawData = 1540,
  kMaxSppKey = 256,
  kMaxSignature = 128,
  kMaxItems = 5,
  kMaxQuestions = 3,
};

struct Entry {
  std::string strValue;
  int nLine = 0;
};

struct Section {
  uint32_t dwUin = 0;
  int nLine = 0;
  std::map<std::string, Entry> mapKeys;
};

// Takes the values of one section, checks each against its limits and remembers which keys
// were used, so that whatever is left over is reported as unknown.
class SectionReader {
 public:
  SectionReader(const Section& s, const std::string& strName, std::string& error)
      : m_section(s), m_strName(strName), m_strError(error) {}

  bool Fail(int nLine, const std::string& what) {
    m_strError = m_strName + ":" + std::to_string(nLine) + ": " + what;
    return false;
  }
  bool Has(const std::string& key) const { return m_section.mapKeys.count(key) != 0; }
  int SectionLine() const { return m_section.nLine; }

  const Entry* Take(const std::string& key) {
    auto it = m_section.mapKeys.find(key);
    if (it == m_section.mapKeys.end()) return nullptr;
    m_used.insert(key);
    return &it->second;
  }

  bool Missing(const std::string& key) {
    return Fail(m_section.nLine, "section [" + std::to_string(m_section.dwUin) + "] needs " + key);
  }

  bool Text(const std::string& key, size_t nMax, std::string& out, bool bRequired) {
    const Entry* e = Take(key);
    if (!e) return bRequired ? Missing(key) : true;
    if (!IsValidUtf8(e->strValue)) return Fail(e->nLine, key + " is not UTF-8 text");
    if (e->strValue.size() > nMax)
      return Fail(e->nLine, key + " is " + std::to_string(e->strValue.size()) + " bytes of UTF-8, at most " +
                                std::to_string(nMax) + " fit");
    out = e->strValue;
    return true;
  }

  bool Hex(const std::string& key, size_t nMin, size_t nMax, std::vector<uint8_t>& out, bool bRequired) {
    const Entry* e = Take(key);
    if (!e) return bRequired ? Missing(key) : true;
    if (!ParseHex(e->strValue, out)) return Fail(e->nLine, key + " must be hex digits, two per byte");
    if (out.size() < nMin || out.size() > nMax)
      return Fail(e->nLine, key + " has " + std::to_string(out.size()) + " bytes, allowed " +
                                std::to_string(nMin) + " to " + std::to_string(nMax));
    return true;
  }

  template <class T>
  bool Number(const std::string& key, uint64_t nMin, uint64_t nMax, T& out, bool bRequired) {
    const Entry* e = Take(key);
    if (!e) return bRequired ? Missing(key) : true;
    uint64_t v = 0;
    if (!ParseDecimal(e->strValue, nMax, v) || v < nMin)
      return Fail(e->nLine,
                  key + " must be a number from " + std::to_string(nMin) + " to " + std::to_string(nMax));
    out = static_cast<T>(v);
    return true;
  }

  // The earliest key that nothing asked for, as an error.
  bool CheckAllUsed() {
    const std::string* pKey = nullptr;
    int nLine = 0;
    for (const auto& [key, e] : m_section.mapKeys)
      if (!m_used.count(key) && (!pKey || e.nLine < nLine)) {
        pKey = &key;
        nLine = e.nLine;
      }
    return pKey ? Fail(nLine, "unknown key " + *pKey + " for this account") : true;
  }

 private:
  const Section& m_section;
  const std::string& m_strName;
  std::string& m_strError;
  std::set<std::string> m_used;
};

bool ReadQuestions(SectionReader& r, const std::string& p, SecurityItem& item) {
  for (int j = 1; j <= kMaxQuestions && r.Has(p + "q" + std::to_string(j) + ".text"); ++j) {
    const std::string q = p + "q" + std::to_string(j) + ".";
    AskedQuestion asked;
    if (!r.Number(q + "id", 0, 0xFFFF, asked.ushQuestionId, true) ||
        !r.Text(q + "text", kMaxShortText, asked.strQuestion, true) ||
        !r.Text(q + "answer", kMaxShortText, asked.strAnswer, true))
      return false;
    if (asked.strQuestion.empty()) return r.Fail(r.Take(q + "text")->nLine, q + "text is empty");
    item.Questions.push_back(asked);
  }
  if (item.Questions.empty()) return r.Missing(p + "q1.text");
  return true;
}

bool ReadTexts(SectionReader& r, const std::string& p, int nCount, SecurityItem& item) {
  for (int i = 1; i <= nCount; ++i) {
    std::string text;
    if (!r.Text(p + "text" + std::to_string(i), kMaxShortText, text, false)) return false;
    item.Texts.push_back(text);
  }
  return true;
}

bool ReadCard(SectionReader& r, const std::string& p, SecurityItem& item) {
  std::string prompt;
  if (!r.Text(p + "text", kMaxCardText, prompt, false) || !r.Number(p + "rows", 1, 255, item.chRows, true) ||
      !r.Number(p + "columns", 1, 255, item.chColumns, true) ||
      !r.Text(p + "coordinate", kMaxShortText, item.strCoordinate, true) ||
      !r.Hex(p + "data", 0, kMaxCoordData, item.Data, false) ||
      !r.Text(p + "answer", kMaxShortText, item.strAnswer, true) ||
      !r.Hex(p + "answer_data", 0, kMaxCoordData, item.AnswerData, false))
    return false;
  item.Texts.push_back(prompt);
  const size_t nArea = static_cast<size_t>(item.chRows) * item.chColumns;
  // The client reads exactly rows x columns bytes of coordinate and sends the answer back
  // in an area of the same size.
  if (item.strCoordinate.size() != nArea)
    return r.Fail(r.Take(p + "coordinate")->nLine,
                  p + "coordinate must be rows x columns = " + std::to_string(nArea) + " bytes");
  if (item.strAnswer.size() > nArea || item.strAnswer.find('\0') != std::string::npos)
    return r.Fail(r.Take(p + "answer")->nLine,
                  p + "answer must fit the card's " + std::to_string(nArea) + " bytes");
  return true;
}

bool ReadItem(SectionReader& r, int n, SecurityItem& item) {
  const std::string p = "item" + std::to_string(n) + ".";
  const Entry* type = r.Take(p + "type");
  static const std::map<std::string, ItemKind> kKinds = {
      {"questions", ItemKind::Questions}, {"texts", ItemKind::Texts},
      {"card", ItemKind::Card},           {"raw", ItemKind::Raw},
      {"text", ItemKind::Text},           {"pair", ItemKind::Pair}};
  auto kind = kKinds.find(type->strValue);
  if (kind == kKinds.end())
    return r.Fail(type->nLine, p + "type must be questions, texts, card, raw, text or pair");
  item.kind = kind->second;
  switch (item.kind) {
    case ItemKind::Questions:
      return ReadQuestions(r, p, item);
    case ItemKind::Texts:
      return ReadTexts(r, p, 3, item) && r.Text(p + "answer", kMaxShortText, item.strAnswer, true);
    case ItemKind::Card:
      return ReadCard(r, p, item);
    case ItemKind::Raw:
      item.chMode = 1;
      return r.Number(p + "mode", 1, 255, item.chMode, false) &&
             r.Hex(p + "data", 0, kMaxRawData, item.Data, false) &&
             r.Hex(p + "answer_data", 0, kMaxRawData, item.AnswerData, false);
    case ItemKind::Text:
      return r.Text(p + "answer", kMaxShortText, item.strAnswer, true);
    case ItemKind::Pair:
      return ReadTexts(r, p, 2, item) && r.Number(p + "number", 0, 0xFFFF, item.ushNumber, false);
  }
  return false;
}

bool BuildAccount(const Section& s, const std::string& strName, Account& a, std::string& error) {
  SectionReader r(s, strName, error);
  a.dwUin = s.dwUin;
  std::vector<uint8_t> key;
  if (!r.Hex("login_key", 16, 16, key, true) ||
      !r.Hex("game_signature", 1, kMaxSignature, a.GameSignature, true) ||
      !r.Hex("spp_key", 0, kMaxSppKey, a.SppKey, false) ||
      !r.Text("success_message", kMaxMessage, a.strSuccessMessage, false) ||
      !r.Text("refuse_message", kMaxMessage, a.strRefuseMessage, false) ||
      !r.Number("refuse_result", 2, 0xFFFFFFFFu, a.ulRefuseResult, false))
    return false;
  std::copy(key.begin(), key.end(), a.LoginKey.begin());
  const std::string keyText = KeyText(a.LoginKey);
  a.RequestKey = DeriveKey(keyText, "request");
  a.ReplyKey = DeriveKey(keyText, "reply");
  for (int n = 1; n <= kMaxItems && r.Has("item" + std::to_string(n) + ".type"); ++n) {
    SecurityItem item;
    if (!ReadItem(r, n, item)) return false;
    a.Items.push_back(std::move(item));
  }
  if (r.Has("item6.type")) return r.Fail(r.Take("item6.type")->nLine, "at most 5 items per account");
  return r.CheckAllUsed();
}

// "name = value"; one pair of double quotes around the value keeps its blanks.
bool SplitPair(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return !key.empty();
}

}  // namespace

bool ParseAccounts(std::istream& in, const std::string& strName, AccountTable& accounts, std::string& error) {
  auto fail = [&](int nLine, const std::string& what) {
    error = strName + ":" + std::to_string(nLine) + ": " + what;
    return false;
  };
  std::vector<Section> sections;
  std::set<uint32_t> seen;
  std::string raw;
  for (int nLine = 1; std::getline(in, raw); ++nLine) {
    if (nLine == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      uint64_t uin = 0;
      if (line.back() != ']' || !ParseDecimal(Trim(line.substr(1, line.size() - 2)), 0xFFFFFFFFu, uin) ||
          uin == 0)
        return fail(nLine, "a section name is a UIN from 1 to 4294967295, as in [10001]");
      if (!seen.insert(static_cast<uint32_t>(uin)).second)
        return fail(nLine, "account " + std::to_string(uin) + " appears twice");
      Section s;
      s.dwUin = static_cast<uint32_t>(uin);
      s.nLine = nLine;
      sections.push_back(std::move(s));
      continue;
    }
    std::string key, value;
    if (!SplitPair(line, key, value)) return fail(nLine, "expected [UIN] or key = value");
    if (sections.empty()) return fail(nLine, "key " + key + " before the first [UIN] section");
    auto& keys = sections.back().mapKeys;
    if (keys.count(key)) return fail(nLine, "key " + key + " appears twice in this section");
    keys[key] = Entry{value, nLine};
  }
  AccountTable table;
  for (const Section& s : sections) {
    Account a;
    if (!BuildAccount(s, strName, a, error)) return false;
    table[a.dwUin] = std::move(a);
  }
  accounts = std::move(table);
  return true;
}

bool LoadAccounts(const std::string& strPath, AccountTable& accounts, std::string& error) {
  std::ifstream in(strPath, std::ios::binary);
  if (!in) {
    error = "cannot read the accounts file " + strPath;
    return false;
  }
  return ParseAccounts(in, strPath, accounts, error);
}

}  // namespace authsrv
