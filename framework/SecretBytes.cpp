#include "framework/SecretBytes.h"

#include <string.h>

namespace mosfact {

void Wipe(void* p, size_t n) {
  volatile uint8_t* q = static_cast<volatile uint8_t*>(p);
  while (n-- > 0) *q++ = 0;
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
  return n == m_bytes.size() && (n == 0 || memcmp(p, m_bytes.data(), n) == 0);
}

}  // namespace mosfact
