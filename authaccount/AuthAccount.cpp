// CAuthAccount: construction, the configuration operations and the key text encoder.
#include "authaccount/AuthAccount.h"

#include <string.h>

#include <new>

#include "authaccount/Messages.h"
#include "platform/Win32.h"

namespace {
// Checks and stores what later requests are built from; nothing is sent here. Initialize reads the
// server list path, so a new path takes effect at the next Initialize. FillRequestHead reads the
// business code and login data for each request and turns the login key into text with HexEncode.
const char kDefaultServerList[] = "config\\OndiSvrs.xml";
}

CAuthAccount::CAuthAccount() {
  Context.pReplySink = this;
  ResolveConfigPath(kDefaultServerList, szFreePath, sizeof szFreePath);
}

CAuthAccount::~CAuthAccount() {
  memset(Context.szKeyText, 0, sizeof Context.szKeyText);
  Context.pReplySink = nullptr;
}

IComponent* CAuthAccount::Create() { return static_cast<IAuthAccount*>(new (std::nothrow) CAuthAccount); }

int CAuthAccount::HexEncode(const unsigned char* pData, int nDataLen, char* pOut, int nOutCap) {
  static const char kDigits[] = "0123456789ABCDEF";
  // 4LL makes the product 64-bit, so a huge length cannot wrap round and pass. Only two of each
  // byte's four characters are written, and for nonempty data the zeros left behind end the text:
  // byte 0x3C gives "3C".
  if (!pData || !pOut || nDataLen < 0 || nOutCap < 4LL * nDataLen) return 0;
  memset(pOut, 0, nOutCap);
  for (int i = 0; i < nDataLen; ++i) {
    pOut[2 * i] = kDigits[pData[i] >> 4];
    pOut[2 * i + 1] = kDigits[pData[i] & 0x0F];
  }
  return 1;
}

DWORD CAuthAccount::SetFreePath(const char* lpszFreePath) {
  TCallGuard guard(this);
  DWORD dwResult = 0;
  if (!lpszFreePath) {
    LogBinding.Error(MSG_FREE_PATH_NULL);
  } else {
    // A path that cannot be stored (absolute, 260 characters or more) leaves the old one.
    char szResolved[MOSRI_PATH_CHARS] = {};
    if (ResolveConfigPath(lpszFreePath, szResolved, sizeof szResolved)) {
      // Stored before the file is looked for: a path that resolves but has no file replaces the
      // old one, and the call still returns 0.
      memcpy(szFreePath, szResolved, sizeof szFreePath);
      dwResult = _access(szFreePath, 0) == 0;
    }
    if (!dwResult) LogBinding.Error(MSG_FREE_PATH_MISSING);
  }
  bComponentReady = dwResult;
  return dwResult;
}

void CAuthAccount::SetBusinessCode(uint16_t ushCode) {
  TCallGuard guard(this);
  LogBinding.Trace(MSG_SET_BUSINESS_CODE, ushCode);
  ushBusinessCode = ushCode;
}

DWORD CAuthAccount::SetLoginInfo(DWORD dwNewUin, const unsigned char* pLoginKey, int nLoginKeyLen,
                                 const unsigned char* pGameSignature, int nGameSignatureLen) {
  DWORD dwResult = pLoginKey && pGameSignature && nLoginKeyLen == AUTH_LOGIN_KEY_BYTES &&
                   nGameSignatureLen > 0 && nGameSignatureLen <= AUTH_MAX_GAME_SIGNATURE_BYTES;
  if (dwResult) {
    dwUin = dwNewUin;
    memcpy(LoginKey, pLoginKey, sizeof LoginKey);
    // Bytes beyond the new length keep what they held; requests send only the new length.
    memcpy(GameSignature, pGameSignature, nGameSignatureLen);
    chGameSignatureLen = static_cast<uint8_t>(nGameSignatureLen);
  }
  LogBinding.Trace(MSG_SET_LOGIN_INFO, static_cast<int>(dwNewUin), nLoginKeyLen, nGameSignatureLen,
                   static_cast<int>(dwResult));
  return dwResult;
}
