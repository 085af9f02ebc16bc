// A new store key in a file of its own, on POSIX: made only if it does not exist, readable by
// its owner alone.
#include "server/store/StoreKey.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "server/codec/TextUtil.h"

namespace authsrv {

bool StoreKey::MakeFile(const std::string& strPath, std::string& error) {
  const int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot make the store key " + strPath + ": " + strerror(errno);
    return false;
  }
  const StoreKey key = Random();
  const std::string text = HexDigits(key.m_bytes.data(), key.m_bytes.size()) + "\n";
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
