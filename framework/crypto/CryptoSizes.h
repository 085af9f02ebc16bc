// The sizes of the keys, nonces, tags and MACs of the ciphers.
#pragma once

namespace mosfact {

enum { AES256_KEY_BYTES = 32, GCM_NONCE_BYTES = 12, GCM_TAG_BYTES = 16, HMAC_SHA256_BYTES = 32 };

}  // namespace mosfact
