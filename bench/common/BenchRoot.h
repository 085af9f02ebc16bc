// A framework installation for one benchmark run in a temporary folder: the component registry
// (Mosri.ini naming the build's MosFact.dll and AuthAccount.dll, the root path, no logging) and
// config\OndiSvrs.xml with one server; and the framework library the benchmarks load.
#pragma once

#include <string>

#include "mosri/Factory.h"

namespace bench {

class BenchRoot {
 public:
  // Writes the folder (removed again on destruction) with the server at 127.0.0.1:nPort.
  explicit BenchRoot(int nPort);
  ~BenchRoot();
  BenchRoot(const BenchRoot&) = delete;
  BenchRoot& operator=(const BenchRoot&) = delete;

  // Points the server list at another port.
  void SetServerPort(int nPort);
  // Writes a further server list, config\OndiSvrs<nIndex>.xml, naming strHost:nPort.
  void AddServerList(int nIndex, int nPort, const std::string& strHost = "127.0.0.1");
  const std::string& Dir() const { return m_strDir; }
  // Paths in the Windows form the component takes.
  std::string RegistryPath() const;
  std::string ServerListPath() const;
  std::string ServerListPath(int nIndex) const;

 private:
  std::string m_strDir;
};

// Loads bin/MosFact.dll once per process and returns its factory; exits when it cannot.
ComponentFactory* LoadFactory();

// A Linux path in the Windows form ('/' becomes '\').
std::string WindowsPath(std::string strPath);

}  // namespace bench
