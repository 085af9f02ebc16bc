#include "bench/common/BenchRoot.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "bench/common/ServerProcess.h"
#include "mosri/Exports.h"
#include "platform/Win32.h"

namespace bench {

std::string WindowsPath(std::string strPath) {
  for (char& c : strPath)
    if (c == '/') c = '\\';
  return strPath;
}

BenchRoot::BenchRoot(int nPort) {
  char pattern[] = "/tmp/authaccount-bench.XXXXXX";
  if (!mkdtemp(pattern)) {
    perror("bench: mkdtemp");
    exit(2);
  }
  m_strDir = pattern;
  const std::string bin = ExecutableDir();
  std::ofstream(m_strDir + "/Mosri.ini")
      << "[361]\nDLL=" << WindowsPath(bin + "/MosFact.dll")
      << "\n\n[1250]\nDLL=" << WindowsPath(bin + "/AuthAccount.dll")
      << "\n\n[mosri_rootpath]\nmosri_rootpath_data=" << WindowsPath(m_strDir) << "\n";
  std::error_code error;
  std::filesystem::create_directories(m_strDir + "/config", error);
  SetServerPort(nPort);
}

BenchRoot::~BenchRoot() {
  std::error_code error;
  // The error_code overload reports a failure without throwing, which matters in a destructor.
  std::filesystem::remove_all(m_strDir, error);
}

namespace {

void WriteServerList(const std::string& strPath, int nPort, const std::string& strHost = "127.0.0.1") {
  std::ofstream(strPath) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Servers>\n  <AuthServer>\n"
                         << "    <Server host=\"" << strHost << "\" port=\"" << nPort
                         << "\"/>\n  </AuthServer>\n</Servers>\n";
}

}  // namespace

void BenchRoot::SetServerPort(int nPort) { WriteServerList(m_strDir + "/config/OndiSvrs.xml", nPort); }

void BenchRoot::AddServerList(int nIndex, int nPort, const std::string& strHost) {
  WriteServerList(m_strDir + "/config/OndiSvrs" + std::to_string(nIndex) + ".xml", nPort, strHost);
}

std::string BenchRoot::RegistryPath() const { return WindowsPath(m_strDir + "/Mosri.ini"); }
std::string BenchRoot::ServerListPath() const { return WindowsPath(m_strDir + "/config/OndiSvrs.xml"); }
std::string BenchRoot::ServerListPath(int nIndex) const {
  return WindowsPath(m_strDir + "/config/OndiSvrs" + std::to_string(nIndex) + ".xml");
}

ComponentFactory* LoadFactory() {
  static ComponentFactory* pFactory = [] {
    const std::string path = WindowsPath(ExecutableDir() + "/MosFact.dll");
    HMODULE hLibrary = LoadLibraryA(path.c_str());
    auto create = hLibrary ? reinterpret_cast<PFN_CreateComponent>(
                                 reinterpret_cast<void*>(GetProcAddress(hLibrary, "CreateComponent")))
                           : nullptr;
    IComponent* pComponent = create ? create(MOSRI_ID_FACTORY, 0) : nullptr;
    if (!pComponent) {
      fprintf(stderr, "bench: cannot load the framework library %s\n", path.c_str());
      exit(2);
    }
    return static_cast<ComponentFactory*>(pComponent);
  }();
  return pFactory;
}

}  // namespace bench
