#include "server/store/StoreKey.h"

#include <errno.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "server/codec/TextUtil.h"

namespace authsrv {

StoreKey StoreKey::Random() {
  StoreKey key;
  RandomBytes(key.m_bytes.data(), key.m_bytes.size());
  return key;
}

bool StoreKey::Load(const std::string& strPath, StoreKey& key, std::string& error) {
  std::ifstream in(strPath, std::ios::binary);
  if (!in) {
    error = "cannot read the store key " + strPath + ": " + strerror(errno);
    return false;
  }
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  std::vector<uint8_t> bytes;
  // The forms keys are made in: hex digits (as --make-store-key writes them, or openssl rand
  // -hex 32), base64 (openssl rand -base64 32), or the bytes themselves (head -c 32 /dev/urandom).
  if (!ParseHex(Trim(text), bytes) && !ParseBase64(Trim(text), bytes)) bytes.assign(text.begin(), text.end());
  if (bytes.size() != kBytes) {
    error = "the store key " + strPath +
            " is not 32 bytes (as 64 hex digits, in base64 or as they are); authserverd --make-store-key "
            "FILE makes one";
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), key.m_bytes.begin());
  return true;
}

Signer::Signer(const StoreKey& key) { m_hmac.Set(key.m_bytes.data(), key.m_bytes.size()); }

Mac Signer::Sign(std::initializer_list<std::string_view> parts) {
  Mac mac{};
  bool bDone = m_hmac.Begin();
  for (std::string_view part : parts) bDone = bDone && m_hmac.Add(part.data(), part.size());
  if (!bDone || !m_hmac.Finish(mac.data())) mac.fill(0);
  return mac;
}

}  // namespace authsrv
