/*
 * Hands out registry snapshots by start path in up to three steps: find the kept one under the
 * mutex, check or read files with the mutex released, then lock again to store what was read. The
 * list may change while unlocked, so the last step searches it anew.
 */
#include "framework/factory/ComponentRegistry.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "runtime/IniChain.h"

namespace mosfact {

std::shared_ptr<const RegistrySnapshot> ComponentRegistry::Snapshot(const char* lpszStart,
                                                                    EChainFailure eFailure) {
  const DWORD dwNow = m_pfnNow();
  std::shared_ptr<const RegistrySnapshot> pKept;
  bool bDue = true;
  unsigned long nGeneration = 0;
  std::string strStart;  // only filled for a check
  {
    MutexLock lock(m_mutex);
    const char* lpszKey = lpszStart && lpszStart[0] ? lpszStart : m_strDefault.c_str();
    nGeneration = m_nGeneration;
    auto it = std::find_if(m_kept.begin(), m_kept.end(),
                           [&](const Kept& kept) { return kept.strStart == lpszKey; });
    if (it != m_kept.end()) {
      std::rotate(m_kept.begin(), it, it + 1);
      Kept& kept = m_kept.front();
      pKept = kept.pSnapshot;
      // Unsigned subtraction survives the clock's wrap: checked at 0xFFFFFFF0 and looked at when
      // the clock reads 0x10, the age is 32 ms, so no check is due.
      bDue =
          kept.nGeneration != nGeneration || static_cast<DWORD>(dwNow - kept.dwChecked) >= CHECK_INTERVAL_MS;
      if (bDue) {
        // This look checks it; looks meanwhile answer it as it is.
        kept.dwChecked = dwNow;
        kept.nGeneration = nGeneration;
      }
    }
    // Copied under the lock: lpszKey may point into m_strDefault, which SetDefault can change
    // afterwards.
    if (bDue) strStart = lpszKey;
  }
  if (pKept && (!bDue || !pKept->Changed())) {
    if (pKept->ChainTooLong() && eFailure == CHAIN_FAILURE_EVERY_CALL)
      ReportLongChain(pKept->StartFile().c_str());
    return pKept;
  }
  std::shared_ptr<const RegistrySnapshot> pRead = RegistrySnapshot::Read(strStart);
  MutexLock lock(m_mutex);
  auto it =
      std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& kept) { return kept.strStart == strStart; });
  if (it != m_kept.end()) {
    it->pSnapshot = pRead;
  } else {
    // The generation is the one seen before the read, so a SetDefault during it makes the next
    // look check again.
    m_kept.insert(m_kept.begin(), Kept{std::move(strStart), pRead, dwNow, nGeneration});
    if (m_kept.size() > MAX_SNAPSHOTS) m_kept.pop_back();
  }
  return pRead;
}

void ComponentRegistry::SetDefault(const char* lpszPath) {
  MutexLock lock(m_mutex);
  ++m_nGeneration;
  const bool bFits = lpszPath != nullptr && strlen(lpszPath) < MOSRI_INI_PATH_CHARS;
  try {
    m_strDefault = bFits ? lpszPath : "";
  } catch (const std::bad_alloc&) {
    m_strDefault.clear();  // no registry rather than the one before
  }
}

}  // namespace mosfact
