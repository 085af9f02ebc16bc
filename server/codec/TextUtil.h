// Small text helpers of the server: hex, trimming, number parsing, UTF-8 checks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace authsrv {

std::string Trim(const std::string& s);
// Hex digits, blanks between them allowed; false on any other character or an odd count.
bool ParseHex(const std::string& s, std::vector<uint8_t>& out);
// Base64 (RFC 4648, with its padding); false on any other character or a broken end.
bool ParseBase64(const std::string& s, std::vector<uint8_t>& out);
// Two lower-case hex digits a byte.
std::string HexDigits(const uint8_t* p, size_t n);
// A decimal number within [0, max]; false otherwise.
bool ParseDecimal(const std::string& s, uint64_t max, uint64_t& value);
bool IsValidUtf8(const std::string& s);

}  // namespace authsrv
