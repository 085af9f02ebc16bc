// Loads MosFact.dll, from a path given or found the way the module finds it, and hands out
// the process's factory object.
#pragma once

#include <string>

#include "mosri/Factory.h"

class FactoryLibrary {
 public:
  // False with a message when the library cannot be loaded or has no factory.
  bool Load(const std::string& path, std::string& error);
  ComponentFactory* Factory() const { return m_pFactory; }
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath;
  ComponentFactory* m_pFactory = nullptr;  // owned by the library, never released
};
