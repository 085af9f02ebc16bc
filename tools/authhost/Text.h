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
// A JSON string: quotes, backslashes and control characters escaped, DEL and the C1 controls
// (U+0080 to U+009F) as well, so no terminal control reaches a terminal that shows the line.
std::string JsonQuote(const std::string& utf8);
// A text from the server as a person sees it: its control characters written as escapes
// ("\n", "\x1b", "\u009b"), so it cannot move the cursor, recolour or clear the terminal.
std::string VisibleText(const std::string& utf8);
std::string Trim(const std::string& text);
