// Text helpers of authhost: the component speaks the ANSI code page, the terminal and the
// JSON output speak UTF-8.
#pragma once

#include <string>
#include <vector>

std::string AnsiToUtf8Text(const std::string& ansi);
// False when the text cannot be represented in the ANSI code page.
bool Utf8ToAnsiText(const std::string& utf8, std::string& ansi);
std::string HexEncodeText(const unsigned char* data, size_t n);
bool HexDecode(const std::string& hex, std::vector<unsigned char>& out);
std::string JsonQuote(const std::string& utf8);
std::string Trim(const std::string& text);
