#include "server/StoreKey.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <gcrypt.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "server/TextUtil.h"

namespace authsrv {

StoreKey StoreKey::Random() {
  StoreKey key;
  RandomBytes(key.bytes.data(), key.bytes.size());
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
            " is not 32 bytes (as 64 hex digits, in base64 or as they are); authserverd --make-store-key FILE makes one";
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), key.bytes.begin());
  return true;
}

bool StoreKey::MakeFile(const std::string& strPath, std::string& error) {
  const int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot make the store key " + strPath + ": " + strerror(errno);
    return false;
  }
  const StoreKey key = Random();
  const std::string text = HexDigits(key.bytes.data(), key.bytes.size()) + "\n";
  const bool bWritten = write(fd, text.data(), text.size()) == ssize_t(text.size());
  const int nErrno = errno;
  if (close(fd) != 0 || !bWritten) {
    error = "cannot write the store key " + strPath + ": " + strerror(bWritten ? errno : nErrno);
    unlink(strPath.c_str());
    return false;
  }
  return true;
}

Signer::Signer(const StoreKey& key) {
  if (!InitCrypto() || gcry_mac_open(&pHandle, GCRY_MAC_HMAC_SHA256, 0, nullptr) != 0) {
    pHandle = nullptr;
    return;
  }
  if (gcry_mac_setkey(pHandle, key.bytes.data(), key.bytes.size()) != 0) {
    gcry_mac_close(pHandle);
    pHandle = nullptr;
  }
}

Signer::~Signer() {
  if (pHandle) gcry_mac_close(pHandle);
}

Mac Signer::Sign(std::initializer_list<std::string_view> parts) {
  Mac mac{};
  size_t n = mac.size();
  // A reset keeps the key: only the message is new.
  bool bDone = pHandle && gcry_mac_reset(pHandle) == 0;
  for (std::string_view part : parts) bDone = bDone && gcry_mac_write(pHandle, part.data(), part.size()) == 0;
  if (!bDone || gcry_mac_read(pHandle, mac.data(), &n) != 0) mac.fill(0);
  return mac;
}

}  // namespace authsrv
