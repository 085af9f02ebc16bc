/*
 * Answers the root-path calls from the scripted values in State().Settings and journals each call
 * before its result is decided, so a refused call leaves a line too. OpenKey hands out a fixed
 * key; QueryValue journals the key it is given but does not check it, so a query needs no earlier
 * open.
 */
#include "testfactory/FakeRootPathStore.h"

#include <string.h>

#include <algorithm>
#include <string>

namespace testfactory {

namespace {

// A pointed-to number as the journal shows it.
std::string JournalNumber(const int* pValue) {
  return pValue ? std::to_string(*pValue) : std::string("(null)");
}

}  // namespace

int FakeRootPathStore::Reserved4() {
  Record("Reserved4(%d)", Id());
  return 0;
}

int FakeRootPathStore::Reserved5() {
  Record("Reserved5(%d)", Id());
  return 0;
}

int FakeRootPathStore::Reserved6() {
  Record("Reserved6(%d)", Id());
  return 0;
}

int FakeRootPathStore::Reserved7() {
  Record("Reserved7(%d)", Id());
  return 0;
}

int FakeRootPathStore::Reserved8() {
  Record("Reserved8(%d)", Id());
  return 0;
}

int FakeRootPathStore::OpenKey(DWORD dwRoot, const char* lpszName, int nOptions, DWORD dwAccess,
                               DWORD* pKey) {
  Record("OpenKey(0x%X,%s,%d,0x%X)", static_cast<unsigned>(dwRoot), JournalText(lpszName), nOptions,
         static_cast<unsigned>(dwAccess));
  const int nResult = State().Settings.nOpenKeyResult;
  if (nResult == 0 || pKey == nullptr) return 0;
  *pKey = kKey;
  return nResult;
}

int FakeRootPathStore::QueryValue(DWORD dwKey, const char* lpszName, int* pType, char* pBuffer, int* pSize) {
  Record("QueryValue(%u,%s,%s,%s)", static_cast<unsigned>(dwKey), JournalText(lpszName),
         JournalNumber(pType).c_str(), JournalNumber(pSize).c_str());
  const int nResult = State().Settings.nQueryValueResult;
  // The size must be at least 1, because nRoom - 1 would wrap round for 0.
  if (nResult == 0 || pBuffer == nullptr || pSize == nullptr || *pSize <= 0) return 0;
  const std::string& strRootPath = State().Settings.strRootPath;
  const size_t nRoom = static_cast<size_t>(*pSize);
  const size_t nCopied = std::min(strRootPath.size(), nRoom - 1);
  memcpy(pBuffer, strRootPath.data(), nCopied);
  pBuffer[nCopied] = '\0';
  // For "C:\Game" (7 characters) a size of 8 copies all 7 and leaves 8 in *pSize, terminator
  // included; a size of 7 copies 6, leaves *pSize alone and gives 0.
  if (nCopied < strRootPath.size()) return 0;
  *pSize = static_cast<int>(nCopied + 1);
  return nResult;
}

}  // namespace testfactory
