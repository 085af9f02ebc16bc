#include "bench/common/AuthComponent.h"

namespace bench {

AuthComponent::~AuthComponent() {
  if (!m_pAuth) return;
  m_pAuth->Unadvise(m_pSink);
  // Release is the fallback for when the factory does not take the instance back.
  if (!m_pFactory->ReleaseInstance(m_pAuth)) m_pAuth->Release(0);
}

bool AuthComponent::Open(ComponentFactory* pFactory, IAuthAccountEvents* pSink,
                         const std::string& strRegistry, const std::string& strServerList,
                         const LoginData& login) {
  m_pFactory = pFactory;
  m_pSink = pSink;
  IComponent* pComponent = pFactory->CreateInstance(MOSRI_ID_AUTH_ACCOUNT, strRegistry.c_str());
  if (!pComponent) return false;
  m_pAuth = static_cast<IAuthAccount*>(pComponent);
  m_pAuth->Advise(pSink, 0);
  if (!m_pAuth->SetFreePath(strServerList.c_str())) return false;
  m_pAuth->SetBusinessCode(1);
  if (!m_pAuth->Initialize(nullptr)) return false;
  return m_pAuth->SetLoginInfo(login.dwUin, reinterpret_cast<const unsigned char*>(login.LoginKey.data()),
                               int(login.LoginKey.size()),
                               reinterpret_cast<const unsigned char*>(login.GameSignature.data()),
                               int(login.GameSignature.size())) != 0;
}

}  // namespace bench
