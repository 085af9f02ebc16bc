// libgcrypt handles for the ciphers of the Linux build, kept open between uses.
//
// Once libgcrypt's random generator is running, every gcry_cipher_open and gcry_mac_open mixes
// fresh entropy into its pool first, which costs some microseconds each time: more than the
// work a cipher call does. So a cipher borrows its handles from here and gives them back when it
// goes; a few idle handles of each kind are kept, any beyond that are wiped and closed.
//
// An HMAC handle goes back with its key overwritten (an all-zero key replaces it). An AES-GCM
// handle goes back keyed, with a copy of its key beside it: a cipher is made for every packet,
// and setting the key (the key schedule and the GHASH tables) and overwriting it again cost more
// than sealing the packet. The next cipher of that key takes the handle as it is. These keys are
// the ones the process keeps anyway (DerivedKeys); an idle handle that must make room, and the
// key copy beside it, are overwritten before the handle is closed.
#pragma once

#include <gcrypt.h>
#include <stdint.h>

namespace mosfact {

enum { GCM_HANDLE_KEY_BYTES = 32 };

// An AES-256-GCM handle keyed with one key, borrowed between Open and Close (or the destructor).
class GcmHandle {
 public:
  GcmHandle() = default;
  ~GcmHandle() { Close(); }
  GcmHandle(const GcmHandle&) = delete;
  GcmHandle& operator=(const GcmHandle&) = delete;
  // Borrows a handle keyed with the GCM_HANDLE_KEY_BYTES of pKey (the caller wipes its copy):
  // an idle one that holds that key already, else one keyed now. False, and no handle, when
  // libgcrypt cannot give one or refuses the key.
  bool Open(const uint8_t* pKey);
  // Gives the handle back (see above).
  void Close();
  gcry_cipher_hd_t Get() const { return m_h; }

 private:
  gcry_cipher_hd_t m_h = nullptr;
  uint8_t m_key[GCM_HANDLE_KEY_BYTES] = {};  // the handle's key, while borrowed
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
