// The CAuthAccount of a benchmark's player: made through the factory with the player's sink
// advised and set up as a game client sets it up (its server list, business code 1, Initialize,
// the login data). It goes with its owner: the sink unadvised, the component released. Built
// for both targets.
#pragma once

#include <string>

#include "mosri/AuthAccount.h"
#include "tools/authhost/HostSession.h"

namespace bench {

class AuthComponent {
 public:
  AuthComponent() = default;
  ~AuthComponent();
  AuthComponent(const AuthComponent&) = delete;
  AuthComponent& operator=(const AuthComponent&) = delete;

  // False when a step was refused; what was made is still released when this goes.
  bool Open(ComponentFactory* pFactory, IAuthAccountEvents* pSink, const std::string& strRegistry,
            const std::string& strServerList, const LoginData& login);
  IAuthAccount* operator->() const { return m_pAuth; }

 private:
  ComponentFactory* m_pFactory = nullptr;
  IAuthAccountEvents* m_pSink = nullptr;
  IAuthAccount* m_pAuth = nullptr;
};

}  // namespace bench
