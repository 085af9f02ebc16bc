// Loads the test factory (bin/testfactory/MosFact.dll) for a scope and resets it, so that a
// test starts from the defaults. Link mosri_testfactory_access; it also makes the build
// produce the library before the test.
#pragma once

#include <string>

#include "platform/Win32.h"
#include "testfactory/TestFactory.h"

namespace mosri_test {

// The test factory's file name, in Windows form: <exe directory>\testfactory\MosFact.dll.
std::string TestFactoryPath();

class TestFactoryLibrary {
 public:
  TestFactoryLibrary();   // LoadLibraryA, then Reset() on the control
  ~TestFactoryLibrary();  // FreeLibrary
  TestFactoryLibrary(const TestFactoryLibrary&) = delete;
  TestFactoryLibrary& operator=(const TestFactoryLibrary&) = delete;

  // Null when the library could not be loaded.
  HMODULE Handle() const { return m_hLibrary; }
  ITestFactoryControl* Control() const { return m_pControl; }
  ITestFactoryControl* operator->() const { return m_pControl; }

 private:
  HMODULE m_hLibrary;
  ITestFactoryControl* m_pControl;
};

}  // namespace mosri_test
