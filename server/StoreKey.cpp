#include "server/StoreKey.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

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
  std::vector<uint8_t> bytes;
  if (!ParseHex(Trim(all.str()), bytes) || bytes.size() != kBytes) {
    error = "the store key " + strPath + " is not 64 hex digits (authserverd --make-store-key FILE makes one)";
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

}  // namespace authsrv
