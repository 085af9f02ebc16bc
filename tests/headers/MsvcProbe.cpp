// A host built the way MSVC builds it (clang for i686-pc-windows-msvc, linked by lld-link with
// /SAFESEH against MosFact.lib, no C++ runtime), run under Wine with the MinGW-built
// MosFact.dll. It goes through the export's C calling convention, the interfaces' this-call
// convention with arguments of every kind, and the answer helpers with kernel32's conversion.
// The exit code names the first step that failed; 0 when all passed.
#include "mosri/Factory.h"
#include "mosri/QuestionBlockHelpers.h"

extern "C" __declspec(dllimport) void __stdcall ExitProcess(unsigned int nExitCode);

ComponentFactory* TheFactory();  // the integration guide's snippet, compiled with this probe

namespace {

// Static: a frame above 4 KB would need the C runtime's stack probe.
AnswerItem g_card;

unsigned int Probe() {
  ComponentFactory* pFactory = TheFactory();
  if (!pFactory) return 1;
  if (pFactory->GetComponentID() != MOSRI_ID_FACTORY) return 2;
  IComponent* pTimer = pFactory->CreateInstance(MOSRI_ID_TIMER, nullptr);
  if (!pTimer || pTimer->GetComponentID() != MOSRI_ID_TIMER) return 3;
  // Five arguments, two of them written back: without a registry, Error lines to the
  // debugger output and no file.
  DWORD dwDebugFlags = 0xFFFFFFFF, dwFileFlags = 0xFFFFFFFF;
  LogTarget* pTarget = nullptr;
  if (pFactory->RegisterLog("MsvcProbe", 7, &dwDebugFlags, &dwFileFlags, &pTarget) != 1 ||
      dwDebugFlags != MOSRI_LOG_ERROR || dwFileFlags != 0 || pTarget)
    return 4;
  if (pFactory->RunEvents(0) < 0) return 5;
  if (pFactory->ReleaseInstance(pTimer) != 1) return 6;
  if (pFactory->ReleaseInstance(nullptr) != 0) return 7;

  // Two Chinese characters: 4 bytes in code page 936, 6 in UTF-8, too many for a 2 x 2 card.
  const char szChinese[] = "\xD6\xD0\xCE\xC4";
  if (mosri::Utf8Length(szChinese) != 6) return 8;
  g_card.chMbItemId = MB_ITEM_CARD;
  g_card.Card.Coordinate.chRows = 2;
  g_card.Card.Coordinate.chColumns = 2;
  if (mosri::SetAnswerText(g_card, szChinese)) return 9;
  g_card.Card.Coordinate.chColumns = 3;
  if (!mosri::SetAnswerText(g_card, szChinese)) return 10;
  return 0;
}

}  // namespace

extern "C" void __cdecl ProbeEntry() { ExitProcess(Probe()); }
