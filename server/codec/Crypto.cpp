#include "server/codec/Crypto.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

#include "framework/crypto/AesGcm.h"
#include "framework/crypto/Crypto.h"
#include "framework/crypto/Nonce.h"
#include "server/codec/NonceBytes.h"

namespace authsrv {
namespace {

// This thread's GCM key object, keyed anew for each message: opening one costs 2.5 us with
// libgcrypt, thirty times keying it. It lives on the heap and a key of the threads library
// destroys it when the thread ends: MinGW frees a thread_local object's storage at the thread's
// end before it runs the object's destructor, which then wrote into freed memory.
mosfact::GcmKey& ThreadGcm() {
  thread_local mosfact::GcmKey* t_pGcm = nullptr;  // a plain pointer: nothing to destroy
  if (t_pGcm) return *t_pGcm;
  static const pthread_key_t kThreadEnd = [] {
    pthread_key_t key;
    if (pthread_key_create(&key, [](void* p) { delete static_cast<mosfact::GcmKey*>(p); }) != 0) {
      fputs("authserverd: the threads library gives no key for the ciphers' key objects\n", stderr);
      abort();
    }
    return key;
  }();
  t_pGcm = new mosfact::GcmKey;
  pthread_setspecific(kThreadEnd, t_pGcm);
  return *t_pGcm;
}

}  // namespace

bool InitCrypto() { return mosfact::CryptoReady(); }

std::string KeyText(const std::array<uint8_t, 16>& loginKey) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "Hex:";
  for (uint8_t b : loginKey) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// The client's derivation: the key text's bytes up to its terminator, which a key text made by
// KeyText never holds.
CipherKey DeriveKey(const std::string& keyText, const char* label) {
  CipherKey key{};
  if (!mosfact::DeriveKey(keyText.c_str(), label, key.data())) key.fill(0);
  return key;
}

void RandomBytes(uint8_t* pOut, size_t n) {
  if (mosfact::FillKeyBytes(pOut, n)) return;
  fputs("authserverd: the system's random generator gives no bytes\n", stderr);
  abort();
}

std::vector<uint8_t> Seal(const CipherKey& key, const std::vector<uint8_t>& plaintext, const uint8_t* pAad,
                          size_t nAad) {
  std::vector<uint8_t> sealed(kNonceBytes + plaintext.size() + kTagBytes);
  uint8_t* pNonce = sealed.data();
  uint8_t* pBody = pNonce + kNonceBytes;
  mosfact::GcmKey& gcm = ThreadGcm();
  // A GCM nonce must never repeat under one key; it need not be secret.
  if (!gcm.Set(key.data()) || !DrawNonceBytes(pNonce, kNonceBytes) ||
      !gcm.Seal(pNonce, pAad, nAad, plaintext.data(), plaintext.size(), pBody, pBody + plaintext.size()))
    return {};
  return sealed;
}

std::optional<std::vector<uint8_t>> Open(const CipherKey& key, const uint8_t* pSealed, size_t nSealed,
                                         const uint8_t* pAad, size_t nAad) {
  if (nSealed < kSealOverhead) return std::nullopt;
  const size_t n = nSealed - kSealOverhead;
  const uint8_t* pBody = pSealed + kNonceBytes;
  std::vector<uint8_t> plain(n);
  mosfact::GcmKey& gcm = ThreadGcm();
  // Nothing of a body that does not verify is kept.
  if (!gcm.Set(key.data()) || !gcm.Open(pSealed, pAad, nAad, pBody, n, pBody + n, plain.data()))
    return std::nullopt;
  return plain;
}

}  // namespace authsrv
