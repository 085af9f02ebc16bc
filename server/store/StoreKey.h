// The key that the servers sharing one store hold in common: the records they keep there carry
// an HMAC-SHA256 under it, so that whoever can write to the store cannot forge a reply or a
// verdict. It lives in a file of its own (--store-key), made once and copied to every instance.
#pragma once

#include <stdint.h>

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "framework/crypto/Crypto.h"
#include "server/codec/Crypto.h"

namespace authsrv {

class StoreKey {
 public:
  enum { kBytes = 32 };

  // A key of this process alone, for a store no other process reads.
  static StoreKey Random();
  // A file of 64 hex digits (blanks and line ends around them allowed); false with a message.
  static bool Load(const std::string& strPath, StoreKey& key, std::string& error);
  // Writes a new random key into a new file that only its owner may read; never overwrites. In
  // the Linux build alone (StoreKeyFile.cpp), whose Redis store is what the key is for.
  static bool MakeFile(const std::string& strPath, std::string& error);

 private:
  friend class Signer;
  std::array<uint8_t, kBytes> m_bytes{};
};

// HMAC-SHA256 under one store key, keyed once: it holds the platform's keyed state of its own,
// so a signer serves one thread (a store's).
class Signer {
 public:
  explicit Signer(const StoreKey& key);

  // The MAC of the parts one after another, as of their concatenation; zeros when the platform
  // refuses (such a MAC never matches a record's).
  Mac Sign(std::initializer_list<std::string_view> parts);

 private:
  mosfact::HmacKey m_hmac;
};

}  // namespace authsrv
