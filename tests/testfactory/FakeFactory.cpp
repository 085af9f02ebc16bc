#include "testfactory/FakeFactory.h"

#include "testfactory/FakeCipher.h"
#include "testfactory/FakeRootPathStore.h"
#include "testfactory/FakeTcpClient.h"
#include "testfactory/FakeTimer.h"

namespace testfactory {

namespace {

// The caller takes over the new object. The factory's own ID gives null here, as CreateInstance
// handles it earlier.
FakeCore* MakeFake(int nComponentId) {
  switch (nComponentId) {
    case MOSRI_ID_TCP_CLIENT:
      return new FakeTcpClient();
    case MOSRI_ID_TIMER:
      return new FakeTimer();
    case MOSRI_ID_REQUEST_CIPHER:
    case MOSRI_ID_REPLY_CIPHER:
      // One class serves both ciphers, so it needs the ID to pick its scripted size.
      return new FakeCipher(nComponentId);
    case MOSRI_ID_ROOT_PATH:
      return new FakeRootPathStore();
    default:
      return nullptr;
  }
}

}  // namespace

FakeFactory& Factory() {
  static FakeFactory s_factory;
  return s_factory;
}

IComponent* FakeFactory::CreateInstance(int nComponentId, const char* lpszPath) {
  Record("CreateInstance(%d,%s)", nComponentId, JournalText(lpszPath));
  // Comes before the factory check, so even the factory's own ID can be refused.
  if (State().Settings.lstRefusedIds.count(nComponentId) != 0) return nullptr;
  if (nComponentId == MOSRI_ID_FACTORY) return this;
  FakeCore* pFake = MakeFake(nComponentId);
  if (pFake == nullptr) return nullptr;
  // The list takes over the reference a fake starts with, so no Hold is needed.
  State().Live.Add(pFake);
  return pFake->Self();
}

int FakeFactory::RegisterLog(const char* lpszName, int nComponentId, DWORD* pDebugFlags, DWORD* pFileFlags,
                             LogTarget** ppTarget) {
  Record("RegisterLog(%s,%d)", JournalText(lpszName), nComponentId);
  FactoryState& state = State();
  if (pDebugFlags != nullptr) *pDebugFlags = state.Settings.dwDebugFlags;
  if (pFileFlags != nullptr) *pFileFlags = state.Settings.dwFileFlags;
  LogTarget* pTarget = state.Log.Target();
  if (ppTarget != nullptr && pTarget != nullptr) *ppTarget = pTarget;
  return 1;
}

// Events come from the control's drivers, so the pump has nothing of its own to dispatch.
int FakeFactory::RunEvents(int nTimeoutMs) {
  Record("RunEvents(%d)", nTimeoutMs);
  return 0;
}

int FakeFactory::Reserved4() {
  Record("Reserved4");
  return 0;
}

int FakeFactory::Reserved5() {
  Record("Reserved5");
  return 0;
}

int FakeFactory::NotifyModuleCanUnload(HMODULE hModule) {
  Record("NotifyModuleCanUnload");
  // The handle is only kept for LastNotifiedModule; nothing is unloaded.
  State().hLastNotifiedModule = hModule;
  return 1;
}

int FakeFactory::Reserved6() {
  Record("Reserved6");
  return 0;
}

int FakeFactory::Reserved7() {
  Record("Reserved7");
  return 0;
}

int FakeFactory::Reserved8() {
  Record("Reserved8");
  return 0;
}

int FakeFactory::ReleaseInstance(IComponent* pComponent) {
  // The factory is not in the live list, so it is matched by address first.
  FakeCore* pFake = pComponent == this ? this : State().Live.Find(pComponent);
  if (pFake == nullptr) {
    Record("ReleaseInstance(unknown)");
    return 0;
  }
  // Recorded before the release, which may delete pFake and with it the ID.
  Record("ReleaseInstance(%d)", pFake->Id());
  const int nResult = State().Settings.nReleaseInstanceResult;
  // For the factory ReleaseFake returns at once, yet the scripted result is still reported.
  if (nResult != 0) pFake->ReleaseFake();
  return nResult;
}

}  // namespace testfactory
