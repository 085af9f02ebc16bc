// Bytes that must not outlive their use in memory (keys, key texts, plaintexts): every buffer
// this class lets go of is overwritten first.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace mosfact {

// Overwrites n bytes with zeros in a way the compiler may not drop.
void Wipe(void* p, size_t n);
// Whether n bytes are the same, in a time that depends on n alone.
bool SameBytes(const void* pA, const void* pB, size_t n);

class SecretBytes {
 public:
  SecretBytes() = default;
  ~SecretBytes() { Clear(); }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  // Wipes what it holds and keeps n zero bytes.
  void Resize(size_t n);
  // Wipes what it holds and keeps a copy of p[0..n).
  void Assign(const void* p, size_t n);
  void Clear() { Resize(0); }
  // Whether it holds exactly p[0..n); the time it takes tells the lengths, not the bytes.
  bool Equals(const void* p, size_t n) const;

  uint8_t* Data() { return m_bytes.data(); }
  const uint8_t* Data() const { return m_bytes.data(); }
  size_t Size() const { return m_bytes.size(); }
  bool Empty() const { return m_bytes.empty(); }

 private:
  std::vector<uint8_t> m_bytes;
};

}  // namespace mosfact
