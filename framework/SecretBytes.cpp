#include "framework/SecretBytes.h"

#include <string.h>

namespace mosfact {

void Wipe(void* p, size_t n) {
  volatile uint8_t* q = static_cast<volatile uint8_t*>(p);
  while (n-- > 0) *q++ = 0;
}

bool SameBytes(const void* pA, const void* pB, size_t n) {
  const volatile uint8_t* a = static_cast<const volatile uint8_t*>(pA);
  const volatile uint8_t* b = static_cast<const volatile uint8_t*>(pB);
  uint8_t nDiffer = 0;
  for (size_t i = 0; i < n; ++i) nDiffer |= static_cast<uint8_t>(a[i] ^ b[i]);
  return nDiffer == 0;
}

void SecretBytes::Resize(size_t n) {
  Wipe(m_bytes.data(), m_bytes.size());
  if (n == m_bytes.size()) return;
  // A buffer of exactly n bytes each time, so no spare room ever holds old bytes.
  std::vector<uint8_t>().swap(m_bytes);
  if (n > 0) m_bytes.assign(n, 0);
}

void SecretBytes::Assign(const void* p, size_t n) {
  Resize(n);
  if (n > 0) memcpy(m_bytes.data(), p, n);
}

bool SecretBytes::Equals(const void* p, size_t n) const {
  return n == m_bytes.size() && SameBytes(p, m_bytes.data(), n);
}

}  // namespace mosfact
