#include "platform/posix/TableCodePage.h"

#include "platform/posix/Iconv.h"

namespace mosri_posix {
namespace {

// The user-defined areas of code page 936, which Windows maps one after the other onto the
// private use area from U+E000: rows AA-AF and F8-FE (trail A1-FE), then rows A1-A7 (trail
// 40-A0 without 7F).
char16_t UserDefined936(uint8_t nLead, uint8_t nTrail) {
  if (nTrail >= 0xA1 && nTrail <= 0xFE) {
    if (nLead >= 0xAA && nLead <= 0xAF) return (char16_t)(0xE000 + (nLead - 0xAA) * 94 + (nTrail - 0xA1));
    if (nLead >= 0xF8 && nLead <= 0xFE) return (char16_t)(0xE234 + (nLead - 0xF8) * 94 + (nTrail - 0xA1));
  }
  if (nLead >= 0xA1 && nLead <= 0xA7 && nTrail >= 0x40 && nTrail <= 0xA0 && nTrail != 0x7F) {
    return (char16_t)(0xE4C6 + (nLead - 0xA1) * 96 + (nTrail - 0x40) - (nTrail > 0x7F ? 1 : 0));
  }
  return 0;
}

}  // namespace

TableCodePage::TableCodePage()
    : m_single(256, 0),
      m_lead(256, false),
      m_singleValid(256, false),
      m_double(0x10000, 0),
      m_reverse(0x10000, 0),
      m_cDefault(u'?') {
  for (unsigned n = 0; n < 0x80; ++n) {
    m_single[n] = (char16_t)n;
    m_singleValid[n] = true;
    m_reverse[n] = (uint16_t)n;
  }
  for (unsigned n = 0x80; n < 0x100; ++n) m_single[n] = m_cDefault;
}

void TableCodePage::Map(uint16_t nBytes, char16_t cWide) {
  if (nBytes < 0x100) {
    m_single[nBytes] = cWide;
    m_singleValid[nBytes] = true;
  } else {
    m_double[nBytes] = cWide;
  }
  if (m_reverse[cWide] == 0) m_reverse[cWide] = nBytes;
}

void TableCodePage::FillFrom(const char* lpszCharset, uint8_t nLeadFirst, uint8_t nLeadLast) {
  Iconv decoder("UTF-16LE", lpszCharset);
  if (!decoder.IsOpen()) return;
  uint8_t out[8];
  size_t nOut = 0;
  if (nLeadFirst == 0) {
    for (unsigned n = 0x80; n < 0x100; ++n) {
      uint8_t nByte = (uint8_t)n;
      if (m_lead[n] || m_singleValid[n]) continue;
      if (decoder.Convert(&nByte, 1, out, sizeof(out), &nOut) && nOut == 2) {
        Map((uint16_t)n, (char16_t)(out[0] | out[1] << 8));
      }
    }
    return;
  }
  for (unsigned nLead = nLeadFirst; nLead <= nLeadLast; ++nLead) {
    for (unsigned nTrail = 0x40; nTrail < 0xFF; ++nTrail) {
      uint16_t nBytes = (uint16_t)(nLead << 8 | nTrail);
      uint8_t pair[2] = {(uint8_t)nLead, (uint8_t)nTrail};
      if (nTrail == 0x7F || m_double[nBytes] != 0) continue;
      // A single UTF-16 unit only: anything longer is no character of this code page.
      if (decoder.Convert(pair, 2, out, sizeof(out), &nOut) && nOut == 2) {
        Map(nBytes, (char16_t)(out[0] | out[1] << 8));
      }
    }
  }
}

std::unique_ptr<TableCodePage> TableCodePage::Make936() {
  std::unique_ptr<TableCodePage> page(new TableCodePage());
  for (unsigned n = 0x81; n <= 0xFE; ++n) page->m_lead[n] = true;
  page->FillFrom("CP936", 0, 0);  // 0x80, the euro sign
  page->FillFrom("CP936", 0x81, 0xFE);
  page->m_double[0xA2E3] = 0;  // iconv's second euro sign; code page 936 has it at 0x80 only
  for (unsigned nLead = 0x81; nLead <= 0xFE; ++nLead) {
    for (unsigned nTrail = 0x40; nTrail < 0xFF; ++nTrail) {
      uint16_t nBytes = (uint16_t)(nLead << 8 | nTrail);
      char16_t cPrivate = UserDefined936((uint8_t)nLead, (uint8_t)nTrail);
      if (page->m_double[nBytes] == 0 && cPrivate != 0) page->Map(nBytes, cPrivate);
    }
  }
  // The pairs left free in rows A1-A9, D7FA-D7FE and FE50-FEA0 follow, in byte order, from
  // U+E766.
  char16_t cNext = 0xE766;
  auto mapFree = [&](unsigned nLead, unsigned nTrailFirst, unsigned nTrailLast) {
    for (unsigned nTrail = nTrailFirst; nTrail <= nTrailLast; ++nTrail) {
      uint16_t nBytes = (uint16_t)(nLead << 8 | nTrail);
      if (nTrail != 0x7F && page->m_double[nBytes] == 0) page->Map(nBytes, cNext++);
    }
  };
  for (unsigned nLead = 0xA1; nLead <= 0xA9; ++nLead) mapFree(nLead, 0x40, 0xFE);
  mapFree(0xD7, 0xFA, 0xFE);
  mapFree(0xFE, 0x50, 0xA0);
  page->m_single[0xFF] = 0xF8F5;  // no character, but Windows reads it as this one
  return page;
}

std::unique_ptr<TableCodePage> TableCodePage::Make1252() {
  std::unique_ptr<TableCodePage> page(new TableCodePage());
  page->FillFrom("CP1252", 0, 0);
  for (unsigned n = 0x80; n < 0x100; ++n) {
    if (!page->m_singleValid[n]) page->Map((uint16_t)n, (char16_t)n);  // 81, 8D, 8F, 90, 9D
  }
  return page;
}

DecodedChar TableCodePage::Decode(const uint8_t* pSrc, size_t nSrc) const {
  uint8_t nByte = pSrc[0];
  if (!m_lead[nByte]) {
    return DecodedChar{1, {m_single[nByte], 0}, 1, m_singleValid[nByte]};
  }
  // A lead byte at the end, or before a NUL, stands alone.
  if (nSrc < 2 || pSrc[1] == 0) return DecodedChar{1, {m_cDefault, 0}, 1, false};
  char16_t cWide = m_double[nByte << 8 | pSrc[1]];
  return DecodedChar{2, {cWide != 0 ? cWide : m_cDefault, 0}, 1, cWide != 0};
}

EncodedChar TableCodePage::Encode(const char16_t* pSrc, size_t nSrc) const {
  (void)nSrc;
  char16_t cWide = pSrc[0];
  uint16_t nBytes = m_reverse[cWide];
  EncodedChar out{1, {0, 0, 0, 0}, 0, cWide == 0 || nBytes != 0};
  if (!out.bMapped) return out;
  if (nBytes >= 0x100) out.bytes[out.nBytes++] = (uint8_t)(nBytes >> 8);
  out.bytes[out.nBytes++] = (uint8_t)nBytes;
  return out;
}

}  // namespace mosri_posix
