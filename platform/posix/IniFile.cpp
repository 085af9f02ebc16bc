/*
 * Parses the text once, in the constructor, into sections and keys kept in file order, duplicates
 * included. Look-ups then scan from the front and stop at the first match, which is what makes an
 * earlier duplicate win. They share one process-wide case folder, made by the first comparison of
 * names. Values are stored with their quotes; Unquoted is a separate step on the stored value.
 */
#include "platform/posix/IniFile.h"

#include <locale.h>
#include <wctype.h>

#include <mutex>

namespace mosri_posix {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x1A; }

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

// Case folding for the whole of Unicode's basic plane, from the C.UTF-8 locale (ASCII only
// where it is missing).
class CaseFolder {
 public:
  CaseFolder() : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0)) {}
  ~CaseFolder() {
    if (m_locale != (locale_t)0) freelocale(m_locale);
  }
  CaseFolder(const CaseFolder&) = delete;
  CaseFolder& operator=(const CaseFolder&) = delete;

  char16_t Lower(char16_t c) const {
    if (c < 0x80 || m_locale == (locale_t)0) return (c >= u'A' && c <= u'Z') ? (char16_t)(c + 32) : c;
    // Half of a surrogate pair has no case of its own, so characters beyond the basic plane match
    // only exactly.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    wint_t nLower = towlower_l((wint_t)c, m_locale);
    return nLower <= 0xFFFF ? (char16_t)nLower : c;
  }

 private:
  locale_t m_locale;
};

// Made on first use and freed at unload after the detach routine, which may still read
// settings (a C++ static object would be gone by then at process exit).
const CaseFolder* g_pFolder;
std::once_flag g_folderMade;

// Priority 101 runs after destructors of higher or no priority. No name may be compared after
// this: the once flag stays set, so g_pFolder would remain NULL.
__attribute__((destructor(101))) void FreeCaseFolder() {
  delete g_pFolder;
  g_pFolder = NULL;
}

bool SameName(const std::u16string& strA, const std::u16string& strB) {
  std::call_once(g_folderMade, [] { g_pFolder = new CaseFolder(); });
  if (strA.size() != strB.size()) return false;
  for (size_t i = 0; i < strA.size(); ++i) {
    if (g_pFolder->Lower(strA[i]) != g_pFolder->Lower(strB[i])) return false;
  }
  return true;
}

}  // namespace

IniFile::IniFile(const std::u16string& strText) {
  // The unnamed section is at index 0 before any line is read, so back() below is valid even when
  // a key comes first.
  m_sections.push_back(Section{std::u16string(), {}});
  size_t nNext = 0;
  while (nNext < strText.size()) {
    size_t nBegin = nNext;
    size_t nEnd = strText.find_first_of(u"\r\n", nBegin);
    if (nEnd == std::u16string::npos) nEnd = strText.size();
    // Skips a whole run of line ends, so CR LF and empty lines need no case of their own: in
    // "a=1\r\n\r\nb=2" nEnd is 3 and nNext 7.
    nNext = strText.find_first_not_of(u"\r\n", nEnd);
    if (nNext == std::u16string::npos) nNext = strText.size();

    std::u16string strLine = Trimmed(strText, nBegin, nEnd);
    if (strLine.empty() || strLine[0] == u';') continue;
    size_t nClose = strLine.rfind(u']');
    // "[a]b] x" opens section "a]b" and drops the rest; "[a=1", with no ']', falls through and
    // becomes key "[a" with value "1".
    if (strLine[0] == u'[' && nClose != std::u16string::npos) {
      m_sections.push_back(Section{CutAtNul(Trimmed(strLine, 1, nClose)), {}});
      continue;
    }
    // The first '=' splits the line, so "a = b=c" gives name "a" and value "b=c".
    size_t nEquals = strLine.find(u'=');
    if (nEquals == std::u16string::npos) {
      m_sections.back().keys.push_back(Key{CutAtNul(strLine), std::u16string(), false});
    } else {
      m_sections.back().keys.push_back(Key{CutAtNul(Trimmed(strLine, 0, nEquals)),
                                           CutAtNul(Trimmed(strLine, nEquals + 1, strLine.size())),
                                           true});
    }
  }
}

const IniFile::Section* IniFile::FindSection(const std::u16string& strSection) const {
  std::u16string strName = Trimmed(strSection, 0, strSection.size());
  for (const Section& section : m_sections) {
    if (SameName(section.strName, strName)) return &section;
  }
  return NULL;
}

const IniFile::Key* IniFile::Find(const std::u16string& strSection, const std::u16string& strKey) const {
  const Section* pSection = FindSection(strSection);
  if (pSection == NULL) return NULL;
  std::u16string strName = Trimmed(strKey, 0, strKey.size());
  for (const Key& key : pSection->keys) {
    if (SameName(key.strName, strName)) return &key;
  }
  return NULL;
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
