#include "platform/posix/IniFile.h"

namespace mosri_posix {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x1A; }

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string Trimmed(const std::u16string& str, size_t nBegin, size_t nEnd) {
  while (nBegin < nEnd && IsBlank(str[nBegin])) ++nBegin;
  while (nEnd > nBegin && IsBlank(str[nEnd - 1])) --nEnd;
  return str.substr(nBegin, nEnd - nBegin);
}

// A NUL ends a name or value, as it ends the C strings Windows keeps them in.
std::u16string CutAtNul(std::u16string str) {
  size_t nNul = str.find(u'\0');
  if (nNul != std::u16string::npos) str.resize(nNul);
  return str;
}

// Letters A to Z without regard to case, and no others, as Wine compares the names.
bool SameName(const std::u16string& strA, const std::u16string& strB) {
  if (strA.size() != strB.size()) return false;
  for (size_t i = 0; i < strA.size(); ++i) {
    if (LowerAscii(strA[i]) != LowerAscii(strB[i])) return false;
  }
  return true;
}

}  // namespace

IniFile::IniFile(const std::u16string& strText) {
  m_sections.push_back(Section{std::u16string(), {}});
  size_t nNext = 0;
  while (nNext < strText.size()) {
    size_t nBegin = nNext;
    size_t nEnd = strText.find_first_of(u"\r\n", nBegin);
    if (nEnd == std::u16string::npos) nEnd = strText.size();
    nNext = strText.find_first_not_of(u"\r\n", nEnd);
    if (nNext == std::u16string::npos) nNext = strText.size();

    std::u16string strLine = Trimmed(strText, nBegin, nEnd);
    if (strLine.empty() || strLine[0] == u';') continue;
    size_t nClose = strLine.rfind(u']');
    if (strLine[0] == u'[' && nClose != std::u16string::npos) {
      m_sections.push_back(Section{CutAtNul(Trimmed(strLine, 1, nClose)), {}});
      continue;
    }
    size_t nEquals = strLine.find(u'=');
    if (nEquals == std::u16string::npos) {
      m_sections.back().keys.push_back(Key{CutAtNul(strLine), std::u16string(), false});
    } else {
      m_sections.back().keys.push_back(Key{CutAtNul(Trimmed(strLine, 0, nEquals)),
                                           CutAtNul(Trimmed(strLine, nEquals + 1, strLine.size())), true});
    }
  }
}

const IniFile::Section* IniFile::FindSection(const std::u16string& strSection, bool bTrim) const {
  std::u16string strName = bTrim ? Trimmed(strSection, 0, strSection.size()) : strSection;
  for (const Section& section : m_sections) {
    if (SameName(section.strName, strName)) return &section;
  }
  return nullptr;
}

const IniFile::Key* IniFile::Find(const std::u16string& strSection, const std::u16string& strKey) const {
  const Section* pSection = FindSection(strSection, true);
  if (pSection == nullptr) return nullptr;
  std::u16string strName = Trimmed(strKey, 0, strKey.size());
  for (const Key& key : pSection->keys) {
    if (SameName(key.strName, strName)) return &key;
  }
  return nullptr;
}

std::u16string IniFile::Unquoted(const std::u16string& strValue) {
  // The size test keeps a lone quote, which is both first and last character, from counting as a
  // pair.
  if (strValue.size() >= 2 && (strValue[0] == u'"' || strValue[0] == u'\'') &&
      strValue.back() == strValue[0]) {
    return strValue.substr(1, strValue.size() - 2);
  }
  return strValue;
}

}  // namespace mosri_posix
