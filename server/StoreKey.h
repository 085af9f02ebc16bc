// The key that the servers sharing one store hold in common: the records they keep there carry
// an HMAC-SHA256 under it, so that whoever can write to the store cannot forge a reply or a
// verdict. It lives in a file of its own (--store-key), made once and copied to every instance.
#pragma once

#include <stdint.h>

#include <array>
#include <string>

#include "server/Crypto.h"

namespace authsrv {

class StoreKey {
 public:
  enum { kBytes = 32 };

  // A key of this process alone, for a store no other process reads.
  static StoreKey Random();
  // A file of 64 hex digits (blanks and line ends around them allowed); false with a message.
  static bool Load(const std::string& strPath, StoreKey& key, std::string& error);
  // Writes a new random key into a new file that only its owner may read; never overwrites.
  static bool MakeFile(const std::string& strPath, std::string& error);

  Mac Sign(const std::string& message) const { return HmacSha256(bytes.data(), bytes.size(), message); }

 private:
  std::array<uint8_t, kBytes> bytes{};
};

}  // namespace authsrv
