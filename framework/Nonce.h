// Fresh nonces for the ciphers: unpredictable and never repeating, not secret.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace mosfact {

// Fills n bytes; false when the system gives none.
bool FillNonce(uint8_t* pOut, size_t n);

}  // namespace mosfact
