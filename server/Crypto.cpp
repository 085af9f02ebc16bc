#include "server/Crypto.h"

#include <gcrypt.h>

#include <memory>

namespace authsrv {
namespace {

struct CipherCloser {
  void operator()(gcry_cipher_hd_t h) const { gcry_cipher_close(h); }
};
using CipherHandle = std::unique_ptr<std::remove_pointer_t<gcry_cipher_hd_t>, CipherCloser>;

struct MacCloser {
  void operator()(gcry_mac_hd_t h) const { gcry_mac_close(h); }
};
using MacHandle = std::unique_ptr<std::remove_pointer_t<gcry_mac_hd_t>, MacCloser>;

// libgcrypt stirs its random pool whenever a handle is opened, which costs more than sealing a
// packet: each thread keeps one handle of each kind and keys it again for every use.
gcry_cipher_hd_t GcmHandle() {
  thread_local CipherHandle handle = [] {
    gcry_cipher_hd_t h = nullptr;
    return CipherHandle(gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) == 0 ? h : nullptr);
  }();
  return handle.get();
}

gcry_mac_hd_t HmacHandle() {
  thread_local MacHandle handle = [] {
    gcry_mac_hd_t h = nullptr;
    return MacHandle(gcry_mac_open(&h, GCRY_MAC_HMAC_SHA256, 0, nullptr) == 0 ? h : nullptr);
  }();
  return handle.get();
}

// The thread's GCM handle keyed with key and nonce, the associated data taken in, or null.
gcry_cipher_hd_t KeyedGcm(const CipherKey& key, const uint8_t* pNonce, const uint8_t* pAad, size_t nAad) {
  gcry_cipher_hd_t h = GcmHandle();
  // The order matters to GCM: key, then nonce, then associated data, all before any text is
  // processed. Setting the nonce also starts a new message on the reused handle.
  if (!h || gcry_cipher_setkey(h, key.data(), key.size()) != 0 ||
      gcry_cipher_setiv(h, pNonce, kNonceBytes) != 0 ||
      (nAad > 0 && gcry_cipher_authenticate(h, pAad, nAad) != 0))
    return nullptr;
  return h;
}

}  // namespace

bool InitCrypto() {
  static const bool bReady = [] {
    // libgcrypt wants its version check before other calls, as that also initialises the library.
    // The static initialiser runs once even when several threads arrive together.
    if (!gcry_check_version(GCRYPT_VERSION)) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return bReady;
}

std::string KeyText(const std::array<uint8_t, 16>& loginKey) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "Hex:";
  for (uint8_t b : loginKey) {
    // High half first: 0x3F becomes "3F".
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

CipherKey DeriveKey(const std::string& keyText, const char* label) {
  return HmacSha256(reinterpret_cast<const uint8_t*>(keyText.data()), keyText.size(), label);
}

Mac HmacSha256(const uint8_t* pKey, size_t nKey, const std::string& message) {
  Mac mac{};
  if (!InitCrypto()) return mac;
  gcry_mac_hd_t h = HmacHandle();
  if (!h) return mac;
  size_t n = mac.size();
  if (gcry_mac_reset(h) != 0 || gcry_mac_setkey(h, pKey, nKey) != 0 ||
      gcry_mac_write(h, message.data(), message.size()) != 0 || gcry_mac_read(h, mac.data(), &n) != 0)
    mac.fill(0);
  return mac;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  uint8_t diff = 0;
  for (size_t i = 0; i < n; ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

void RandomBytes(uint8_t* pOut, size_t n) {
  if (InitCrypto()) gcry_randomize(pOut, n, GCRY_STRONG_RANDOM);
}

std::vector<uint8_t> Seal(const CipherKey& key, const std::vector<uint8_t>& plaintext,
                          const uint8_t* pAad, size_t nAad) {
  // Sized once for all three parts: 100 bytes of plaintext give 128, with the nonce at 0 to 11,
  // the ciphertext at 12 to 111 and the tag at 112 to 127.
  std::vector<uint8_t> sealed(kNonceBytes + plaintext.size() + kTagBytes);
  if (!InitCrypto()) return {};
  // A GCM nonce must never repeat under one key; it need not be secret.
  gcry_create_nonce(sealed.data(), kNonceBytes);
  gcry_cipher_hd_t h = KeyedGcm(key, sealed.data(), pAad, nAad);
  if (!h) return {};
  uint8_t* pOut = sealed.data() + kNonceBytes;
  // An empty plaintext skips the encryption but still gets a tag, which covers the associated
  // data.
  if ((!plaintext.empty() &&
       gcry_cipher_encrypt(h, pOut, plaintext.size(), plaintext.data(), plaintext.size()) != 0) ||
      gcry_cipher_gettag(h, pOut + plaintext.size(), kTagBytes) != 0)
    return {};
  return sealed;
}

std::optional<std::vector<uint8_t>> Open(const CipherKey& key, const uint8_t* pSealed, size_t nSealed,
                                         const uint8_t* pAad, size_t nAad) {
  // The length check also keeps the subtraction below from wrapping; exactly 28 bytes is a valid
  // seal of an empty plaintext.
  if (nSealed < kSealOverhead || !InitCrypto()) return std::nullopt;
  gcry_cipher_hd_t h = KeyedGcm(key, pSealed, pAad, nAad);
  if (!h) return std::nullopt;
  const size_t n = nSealed - kSealOverhead;
  std::vector<uint8_t> plain(n);
  if (n > 0 && gcry_cipher_decrypt(h, plain.data(), n, pSealed + kNonceBytes, n) != 0)
    return std::nullopt;
  // Decryption has already filled plain by now, but it is handed out only once the tag matches.
  if (gcry_cipher_checktag(h, pSealed + kNonceBytes + n, kTagBytes) != 0) return std::nullopt;
  return plain;
}

}  // namespace authsrv
