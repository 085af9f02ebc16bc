// libgcrypt's HMAC handles for the Linux build, kept open between uses.
//
// Once libgcrypt's random generator is running, every gcry_mac_open mixes fresh entropy into its
// pool first, which costs some microseconds each time: more than the work a cipher call does. So
// an HMAC key borrows its handle from here and gives it back when it goes; a few idle handles
// are kept, any beyond that are closed. A handle goes back with its key overwritten (an all-zero
// key replaces it).
#pragma once

#include <gcrypt.h>
#include <stdint.h>


namespace mosfact {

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
