// A test factory loaded for one test, made the module's factory handle, with a registry path
// that names no file (so every pointer that works proves the handle was used, not the INI chain).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/ModuleHost.h"
#include "testfactory/TestFactoryLibrary.h"

namespace mosri_test {

class FactoryFixture : public ::testing::Test {
 public:
  static constexpr const char* kRegistryPath = "C:\\NoSuchGame\\Mosri.ini";

 protected:
  void SetUp() override {
    ASSERT_NE(m_factory.Handle(), nullptr) << TestFactoryPath();
    ASSERT_NE(m_factory.Control(), nullptr);
    SetFactoryHandleOfModule(m_factory.Handle());
    SetRegistryPath(kRegistryPath);
  }
  void TearDown() override {
    SetFactoryHandleOfModule(nullptr);
    SetRegistryPath(nullptr);
  }

  std::vector<std::string> Journal(std::initializer_list<const char*> prefixes = {}) {
    return TestFactoryJournal(m_factory.Control(), prefixes);
  }

  TestFactoryLibrary m_factory;
};

}  // namespace mosri_test
