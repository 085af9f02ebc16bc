// The code pages of one or two bytes per character (936, 1252), as Windows keeps them: a
// table from bytes to UTF-16 and its reverse, filled once from iconv. A lead byte always
// takes the byte after it; a pair without a character, or a lead byte at the end, gives the
// code page's default character and counts as invalid.
#pragma once

#include <memory>
#include <vector>

#include "platform/posix/CodePage.h"

namespace mosri_posix {

class TableCodePage : public CodePage {
 public:
  static std::unique_ptr<TableCodePage> Make936();
  static std::unique_ptr<TableCodePage> Make1252();

  DecodedChar Decode(const uint8_t* pSrc, size_t nSrc) const override;
  EncodedChar Encode(const char16_t* pSrc, size_t nSrc) const override;
  bool IsUnicode() const override { return false; }

 private:
  TableCodePage();
  void Map(uint16_t nBytes, char16_t cWide);
  // Fills from iconv's lpszCharset what is still unset: the single bytes from 0x80 when
  // nLeadFirst is 0, else the pairs of the lead bytes nLeadFirst to nLeadLast.
  void FillFrom(const char* lpszCharset, uint8_t nLeadFirst, uint8_t nLeadLast);

  std::vector<char16_t> m_single;  // 256 entries
  std::vector<bool> m_lead;        // 256 entries
  std::vector<bool> m_singleValid;
  std::vector<char16_t> m_double;   // lead << 8 | trail, 0 = none
  std::vector<uint16_t> m_reverse;  // UTF-16 unit -> bytes (a pair as lead << 8 | trail), 0 = none
  char16_t m_cDefault;              // stands for an invalid sequence
};

}  // namespace mosri_posix
