#include "tools/authhost/Text.h"

#include <stdio.h>

#include "platform/Win32.h"
#include "runtime/ControlEscape.h"

namespace {

// One code page to another through UTF-16; false when a character has no mapping.
bool Convert(UINT fromCp, UINT toCp, const std::string& in, std::string& out) {
  out.clear();
  // MultiByteToWideChar fails on a length of 0, so empty text is answered here as a success.
  if (in.empty()) return true;
  const int n = static_cast<int>(in.size());
  int wide = MultiByteToWideChar(fromCp, 0, in.data(), n, nullptr, 0);
  if (wide <= 0) return false;
  std::vector<WCHAR> buffer(static_cast<size_t>(wide));
  if (MultiByteToWideChar(fromCp, 0, in.data(), n, buffer.data(), wide) != wide) return false;
  BOOL usedDefault = FALSE;
  // WideCharToMultiByte refuses a used-default pointer when the target is CP_UTF8, so it is passed
  // only for other code pages.
  BOOL* pUsed = toCp == CP_UTF8 ? nullptr : &usedDefault;
  int bytes = WideCharToMultiByte(toCp, 0, buffer.data(), wide, nullptr, 0, nullptr, pUsed);
  if (bytes <= 0) return false;
  out.resize(static_cast<size_t>(bytes));
  if (WideCharToMultiByte(toCp, 0, buffer.data(), wide, &out[0], bytes, nullptr, pUsed) != bytes)
    return false;
  return !usedDefault;
}

}  // namespace

std::string AnsiToUtf8Text(const std::string& ansi) {
  std::string utf8;
  return Convert(CP_ACP, CP_UTF8, ansi, utf8) ? utf8 : ansi;
}

bool Utf8ToAnsiText(const std::string& utf8, std::string& ansi) {
  return Convert(CP_UTF8, CP_ACP, utf8, ansi);
}

std::string HexEncodeText(const unsigned char* data, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 15];
  }
  return hex;
}

bool HexDecode(const std::string& hex, std::vector<unsigned char>& out) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // An odd length is refused before out is cleared, while a bad digit leaves the bytes before it
  // in out: "1fzz" returns false with 0x1f stored.
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return true;
}

std::string JsonQuote(const std::string& utf8) {
  std::string q = "\"";
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned code = static_cast<unsigned char>(utf8[i]);
    bool control = code < 0x20 || code == 0x7F;
    if (code == 0xC2 && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80) {
      code = static_cast<unsigned char>(utf8[++i]);  // a C1 control, U+0080 to U+009F
      control = true;
    }
    switch (code) {
      case '"':
        q += "\\\"";
        break;
      case '\\':
        q += "\\\\";
        break;
      case '\n':
        q += "\\n";
        break;
      case '\r':
        q += "\\r";
        break;
      case '\t':
        q += "\\t";
        break;
      default:
        if (control) {
          char esc[8];
          snprintf(esc, sizeof esc, "\\u%04x", code);
          q += esc;
        } else {
          q += static_cast<char>(code);
        }
    }
  }
  return q + "\"";
}

std::string VisibleText(const std::string& utf8) {
  std::string shown(utf8.size() * 4 + 1, '\0');  // an escape is at most four times its bytes
  // Allocated for the worst case, then cut to the length EscapeControls returns.
  shown.resize(EscapeControls(utf8.data(), utf8.size(), &shown[0], shown.size(), true));
  return shown;
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t b = text.find_first_not_of(blanks);
  if (b == std::string::npos) return std::string();
  size_t e = text.find_last_not_of(blanks);
  return text.substr(b, e - b + 1);
}
