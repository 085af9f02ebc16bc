// The content of an INI file, read the way Windows reads it: lines end at CR or LF; blanks
// (and ^Z) around a line, a name and a value are dropped; "[name]" starts a section (up to
// the last ']'); lines beginning with ';' are comments; "name=value" and a bare "name" are
// keys. Keys before the first section belong to the section "". Look-ups compare names
// without regard to the case of the letters A to Z (not of other scripts' letters, as Wine) and
// find the first section and the first key of a name only.
#pragma once

#include <string>
#include <vector>

namespace mosri_posix {

class IniFile {
 public:
  struct Key {
    std::u16string strName;
    std::u16string strValue;
    bool bHasValue;  // false for a line without '='
  };
  struct Section {
    std::u16string strName;
    std::vector<Key> keys;
  };

  explicit IniFile(const std::u16string& strText);

  // The key, or NULL; the names are trimmed before they are compared. The pointer lives as
  // long as this object.
  const Key* Find(const std::u16string& strSection, const std::u16string& strKey) const;
  // The section, or NULL; bTrim: the name is trimmed first (as for a value, not for the list of
  // a section's keys).
  const Section* FindSection(const std::u16string& strSection, bool bTrim) const;
  const std::vector<Section>& Sections() const { return m_sections; }

  // The value as handed to callers: one pair of matching quotes (' or ") around it removed.
  static std::u16string Unquoted(const std::u16string& strValue);

 private:
  std::vector<Section> m_sections;
};

}  // namespace mosri_posix
