// The fixture of the in-process module tests: the dll-safe flag on, the registry path empty,
// the lifecycle counters reset, and no test component left listed afterwards.
#pragma once

#include <gtest/gtest.h>

#include "TestComponent.h"

namespace moduletest {

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDllSafe(1);
    SetRegistryPath("");
    g_Lifecycle = Lifecycle();
  }
  void TearDown() override {
    SetDllSafe(1);
    g_Lifecycle.fnOnShutdown = nullptr;
    g_Lifecycle.fnOnDelete = nullptr;
    for (IComponent* pComponent : m_lstLeftOver) pComponent->Release(0);
    EXPECT_EQ(0, LiveComponentCount()) << "a test left components listed";
  }

  // Components released by TearDown in case the test did not get to it.
  std::vector<IComponent*> m_lstLeftOver;
};

}  // namespace moduletest
