#include "framework/crypto/SecretBytes.h"

#include <string.h>

namespace mosfact {

void Wipe(void* p, size_t n) {
  if (n == 0) return;
  memset(p, 0, n);
  // The compiler must assume the zeros are read, so it keeps the memset of a buffer about to go.
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

bool SameBytes(const void* pA, const void* pB, size_t n) {
  const uint8_t* a = static_cast<const uint8_t*>(pA);
  const uint8_t* b = static_cast<const uint8_t*>(pB);
  // A machine word at a time, every word looked at: no branch depends on the bytes. The
  // barrier keeps the compiler from leaving the loop once a difference is known.
  size_t nDiffer = 0;
  size_t i = 0;
  for (; i + sizeof(size_t) <= n; i += sizeof(size_t)) {
    size_t x, y;
    memcpy(&x, a + i, sizeof x);
    memcpy(&y, b + i, sizeof y);
    nDiffer |= x ^ y;
    __asm__("" : "+r"(nDiffer));
  }
  for (; i < n; ++i) {
    nDiffer |= static_cast<uint8_t>(a[i] ^ b[i]);
    __asm__("" : "+r"(nDiffer));
  }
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
