// Paths that name something other than a file to read, for the tests of the readers that
// must refuse them at once: a FIFO, the null device.
#pragma once

#include <string>

namespace mosri_test {

// A FIFO at a path (Windows form), made at construction and removed at destruction; declare it
// after the TempDir it lives in. Natively mkfifo and unlink; under Wine the system's mkfifo
// and rm (Wine starts Linux programs and maps Z:\ to /), waited for until the FIFO shows or
// is gone, because Wine can neither wait for a Linux program nor delete a FIFO itself.
class Fifo {
 public:
  explicit Fifo(const std::string& strPath);
  ~Fifo();
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  bool Made() const { return m_bMade; }
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath;
  bool m_bMade;
};

// The null device as the target names it: "NUL" on Windows, "\dev\null" on Linux.
std::string NullDevice();

}  // namespace mosri_test
