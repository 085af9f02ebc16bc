// Random bytes from the platform: fresh nonces for the ciphers (unpredictable and never
// repeating, not secret), and keys (from the strong generator).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace mosfact {

// Fills n bytes; false when the system gives none.
bool FillNonce(uint8_t* pOut, size_t n);
bool FillKeyBytes(uint8_t* pOut, size_t n);

}  // namespace mosfact
