// libgcrypt handles for the ciphers of the Linux build, kept open between uses.
//
// Once libgcrypt's random generator is running, every gcry_cipher_open and gcry_mac_open mixes
// fresh entropy into its pool first, which costs some microseconds each time: more than the
// work a cipher call does. So a cipher borrows its handles from here and gives them back when it
// goes. A handle goes back only with its key overwritten (an all-zero key replaces it); a few
// idle handles of each kind are kept, any beyond that are closed.
#pragma once

#include <gcrypt.h>

namespace mosfact {

// An AES-256-GCM handle, borrowed between Open and Close (or the destructor).
class GcmHandle {
 public:
  GcmHandle() = default;
  ~GcmHandle() { Close(); }
  GcmHandle(const GcmHandle&) = delete;
  GcmHandle& operator=(const GcmHandle&) = delete;
  // Borrows a handle (or opens one); false when libgcrypt cannot give one.
  bool Open();
  // Gives the handle back, its key overwritten.
  void Close();
  gcry_cipher_hd_t Get() const { return m_h; }

 private:
  gcry_cipher_hd_t m_h = nullptr;
};

// An HMAC-SHA256 handle, borrowed for the life of this object; Get() is null when libgcrypt
// cannot give one.
class HmacHandle {
 public:
  HmacHandle();
  ~HmacHandle();
  HmacHandle(const HmacHandle&) = delete;
  HmacHandle& operator=(const HmacHandle&) = delete;
  gcry_mac_hd_t Get() const { return m_h; }

 private:
  gcry_mac_hd_t m_h = nullptr;
};

// libgcrypt set up for the framework (once per process); false when it is unusable.
bool GcryptReady();

}  // namespace mosfact
