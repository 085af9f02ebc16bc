// Fixed-buffer text pieces of the INI chain. The chain is linked on its own by the framework
// library and the host program, so it carries these few routines itself instead of the
// module's bounded string routines; the rules are the same: sizes are whole buffer sizes,
// terminator included, and a piece that does not fit is not written.
#pragma once

namespace mosri_path {

// Copies lpszSrc when it fits pOut; otherwise pOut is left as it was. True when copied.
bool CopyWhole(char* pOut, int nOutSize, const char* lpszSrc);
// Copies the first nCount characters of pSrc and terminates; when they do not fit, pOut is
// emptied. True when copied.
bool CopyPrefix(char* pOut, int nOutSize, const char* pSrc, int nCount);
// Appends lpszSrc to the text in pOut when the whole of it fits. True when appended.
bool Append(char* pOut, int nOutSize, const char* lpszSrc);
// "<directory>\<name>" into pOut, keeping at most nMaxChars characters (the rest is cut).
void FormatInDirectory(char* pOut, int nOutSize, int nMaxChars, const char* lpszDirectory,
                       const char* lpszName);

}  // namespace mosri_path
