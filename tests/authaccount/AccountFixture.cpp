/*
 * Runs one auth account component per test against a recording test factory, and checks what the
 * component sends, logs and reports. The constructor resets the shared factory, takes over the
 * tick clock and creates the component; the destructor undoes this. The stage helpers build on one
 * another: MakeReady comes first, then VerifyAndConnect, which ReachAnswering calls, as
 * ReachConfirming calls ReachAnswering. Expected packets are built from the same constants and
 * operation that the requests use, then compared whole with the last bytes sent.
 */
#include "AccountFixture.h"

#include <time.h>

#include "module/ModuleHost.h"
#include "mosri/Factory.h"
#include "platform/Win32.h"
#include "testfactory/TestFactoryLibrary.h"

namespace authtest {

const unsigned char kLoginKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const char kKeyText[] = "Hex:000102030405060708090A0B0C0D0E0F";
const DWORD kUin = 10001;
const uint16_t kBusinessCode = 7;
const char kRootPath[] = "C:\\AuthRoot";
const char kDefaultServerList[] = "C:\\AuthRoot\\config\\OndiSvrs.xml";

// Goes through UTF-16. The buffers suffice because UTF-16 needs no more units than UTF-8 has
// bytes, and code page 936 at most two bytes a unit: "【 " has 4 UTF-8 bytes, becomes 2 units, then
// 3 bytes. Empty input or a failed conversion gives an empty string.
std::string Cp936(const std::string& strUtf8) {
  std::vector<WCHAR> wide(strUtf8.size() + 1);
  int nWide =
      MultiByteToWideChar(CP_UTF8, 0, strUtf8.data(), int(strUtf8.size()), wide.data(), int(wide.size()));
  std::string strOut(strUtf8.size() * 2 + 1, '\0');
  int nOut =
      WideCharToMultiByte(936, 0, wide.data(), nWide, &strOut[0], int(strOut.size()), nullptr, nullptr);
  strOut.resize(nOut > 0 ? nOut : 0);
  return strOut;
}

// The tick is printed as a signed int, so 100000 appears unchanged but values above 0x7FFFFFFF
// appear negative.
std::string TimeTail(DWORD dwTick) { return Cp936("【 ") + std::to_string(int(dwTick)) + Cp936(" 】"); }

// The callback gets the caller's event, not the stored element, so the reference stays valid if
// the callback clears Events or causes another event to be recorded.
void RecordingSink::Record(Event& event) {
  Events.push_back(event);
  if (OnEvent) OnEvent(event);
}

void RecordingSink::OnAuthSignature(const unsigned char* pSppKey, DWORD ushSppKeyLen) {
  Event event = {};
  event.strKind = "OnAuthSignature";
  event.SppKey.assign(pSppKey, pSppKey + ushSppKeyLen);
  Record(event);
}

void RecordingSink::OnAuthError(const AuthError* pError) {
  Event event = {};
  event.strKind = "OnAuthError";
  // Copies the whole record, including the bytes behind the message, which the tests check for
  // zeros.
  memcpy(&event.Error, pError, sizeof event.Error);
  Record(event);
}

void RecordingSink::OnVerifyQuestion(const QuestionBlock* pQuestions) {
  Event event = {};
  event.strKind = "OnVerifyQuestion";
  memcpy(&event.Questions, pQuestions, sizeof event.Questions);
  Record(event);
}

DWORD AuthAccountTest::s_dwNow = 0;

ITestFactoryControl* AuthAccountTest::Factory() {
  // Loaded once for the whole run: the log binding finds it as the loaded "MosFact.dll", the
  // component pointers through the factory handle, as the framework would set it.
  static mosri_test::TestFactoryLibrary library;
  // The comma expression gives the static a value, so the handle is set once, on the first call
  // and after the library object exists.
  static const bool bHandleSet = (SetFactoryHandleOfModule(library.Handle()), true);
  (void)bHandleSet;
  return library.Control();
}

AuthAccountTest::AuthAccountTest() : m_signature(16) {
  for (size_t i = 0; i < m_signature.size(); ++i) m_signature[i] = static_cast<unsigned char>(0xA0 + i);
  s_dwNow = 100000;
  m_pfnPreviousClock = SetTickSource(&ControlledClock);
  ITestFactoryControl* pFactory = Factory();
  if (!pFactory) {
    ADD_FAILURE() << "the test factory cannot be loaded";
    return;
  }
  // The factory outlives each test, so results, refusals and calls left by the previous one must
  // go first.
  pFactory->Reset();
  pFactory->SetLogFlags(MOSRI_LOG_ERROR | MOSRI_LOG_TRACE, 0);
  pFactory->SetRegistry(1, 1, kRootPath);
  ComponentCreator pfnCreate = FindCreator(MOSRI_ID_AUTH_ACCOUNT);
  if (!pfnCreate) {
    ADD_FAILURE() << "component 1250 is not registered";
    return;
  }
  IComponent* pComponent = pfnCreate();
  SetLiveComponent(pComponent, MOSRI_ID_AUTH_ACCOUNT, 0);
  m_pAccount = static_cast<IAuthAccount*>(pComponent);
  m_pAccount->Advise(static_cast<IAuthAccountEvents*>(&m_sink), 0);
  // Drops what construction itself logged, so a test sees only the calls and lines it causes.
  pFactory->ClearCalls();
  m_debug.Clear();
}

AuthAccountTest::~AuthAccountTest() {
  // The account is null if construction stopped early or the test released it. Releasing comes
  // before the clock is restored, while the sink and the capture still exist.
  if (m_pAccount) ReleaseAccount();
  SetTickSource(m_pfnPreviousClock);
}

// A failed ASSERT here leaves only this helper, and the calling test goes on; the same holds for
// the other stage helpers.
void AuthAccountTest::MakeReady() {
  m_pAccount->SetBusinessCode(kBusinessCode);
  ASSERT_EQ(1u, m_pAccount->Initialize(nullptr));
  ASSERT_EQ(1u, SetLogin(m_signature));
}

DWORD AuthAccountTest::SetLogin(const Bytes& signature) {
  return m_pAccount->SetLoginInfo(kUin, kLoginKey, sizeof kLoginKey, signature.data(), int(signature.size()));
}

VerifyFields AuthAccountTest::Operation() {
  VerifyFields fields;
  fields.dwBusinessID = 0x01020304;
  fields.dwOperationType = 2;
  fields.dwSubOperatureType = 3;
  fields.dwAppId = 0xA1B2C3D4;
  fields.ExtraData = {0xE0, 0xE1, 0xE2};
  fields.dwToUin = 20002;
  fields.dwMoney = 500;
  return fields;
}

// Takes its arguments from Operation(), so a test can pass Operation() to Request308 to build the
// expected packet.
DWORD AuthAccountTest::Verify() {
  VerifyFields fields = Operation();
  return m_pAccount->VerifyAuthSignature(
      fields.dwBusinessID, fields.dwOperationType, fields.dwSubOperatureType, fields.dwAppId, fields.dwToUin,
      fields.dwMoney, fields.ExtraData.data(), int(fields.ExtraData.size()));
}

void AuthAccountTest::VerifyAndConnect() {
  ASSERT_EQ(1u, Verify());
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
}

void AuthAccountTest::ReachAnswering() {
  VerifyAndConnect();
  ReplyHead head;
  const uint16_t ids[3] = {11, 12, 13};
  const std::string texts[3] = {"q1", "q2", "q3"};
  Bytes items = ByteWriter().U8(0).U8(1).Raw(QuestionsItem(ids, texts, 3)).Get();
  Bytes reply = Reply309(head, "", items);
  ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
  // Counts every question event recorded so far, so a test that comes here twice must clear
  // m_sink.Events in between.
  ASSERT_EQ(1, CountEvents("OnVerifyQuestion"));
}

void AuthAccountTest::ReachConfirming() {
  ReachAnswering();
  QuestionBlock answers = {};
  // No connect event is fired, because the connection of request 308 is still open.
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
}

void AuthAccountTest::ReleaseAccount() {
  IAuthAccount* pAccount = m_pAccount;
  // Cleared before the release, so neither the destructor nor a host called back meanwhile
  // releases it again.
  m_pAccount = nullptr;
  pAccount->Release(0);
}

std::vector<std::string> AuthAccountTest::ClientCalls() const {
  std::vector<std::string> lines = TestFactoryJournal(
      Factory(), {"CreateInstance(1131", "CreateInstance(50,", "SetConfig", "SetOption", "LoadServerList",
                  "Activate", "Connect", "Close", "Reconnect", "Send(", "Advise(1131", "Unadvise(1131",
                  "StartTicking", "StopTicking", "Release(1131", "Release(50,"});
  // The path a sub-component is created with is the runtime's business, not the component's.
  for (std::string& strLine : lines) {
    // Cuts at the first comma: "CreateInstance(1131,path)" becomes "CreateInstance(1131)".
    if (strLine.rfind("CreateInstance(", 0) == 0) strLine = strLine.substr(0, strLine.find(',')) + ")";
  }
  return lines;
}

Bytes AuthAccountTest::LastSent() const {
  int nCount = Factory()->SentCount();
  if (nCount < 1) return {};
  const unsigned char* pBytes = Factory()->SentBytes(nCount - 1);
  return Bytes(pBytes, pBytes + Factory()->SentLength(nCount - 1));
}

Bytes AuthAccountTest::TakeSent(RequestFrame& frame) const {
  Bytes packet = LastSent();
  // The timestamp's place depends on the signature length, so frame must already hold the expected
  // signature.
  size_t nOffset = TimestampOffset(frame.GameSignature.size());
  if (packet.size() < nOffset + 4) {
    ADD_FAILURE() << "no request packet was sent";
    return packet;
  }
  frame.dwTimestamp = ReadLittleEndian32(&packet[nOffset]);
  // Signed 64-bit arithmetic keeps a timestamp slightly ahead of the clock from wrapping: 5
  // seconds ahead gives -5, then 5.
  EXPECT_LE(llabs((long long)frame.dwTimestamp - (long long)time(nullptr)), 60) << "timestamp";
  return packet;
}

void AuthAccountTest::ExpectSent308(RequestFrame frame, const VerifyFields& fields) const {
  // Must run before the expected packet is built, since it fills in the timestamp. The frame is a
  // copy, so the caller's stays unchanged.
  const Bytes packet = TakeSent(frame);
  EXPECT_EQ(Request308(frame, fields), packet);
}

void AuthAccountTest::ExpectSent310(RequestFrame frame, unsigned chItemCount, const Bytes& items) const {
  const Bytes packet = TakeSent(frame);
  EXPECT_EQ(Request310(frame, chItemCount, items), packet);
}

RequestFrame AuthAccountTest::Frame308() const {
  RequestFrame frame;
  frame.ushBusinessCode = kBusinessCode;
  frame.dwUin = kUin;
  frame.GameSignature = m_signature;
  return frame;
}

// The IDs are those of the reply 309 that brought the questions.
RequestFrame AuthAccountTest::Frame310(uint16_t ushSourceId, uint16_t ushDestinationId) const {
  RequestFrame frame = Frame308();
  frame.ushCommand = 310;
  frame.ushSourceId = ushSourceId;
  frame.ushDestinationId = ushDestinationId;
  return frame;
}

// Uses the calling thread's ID, so it matches only lines written on that thread.
std::string AuthAccountTest::TraceLine(const std::string& strText) {
  return "[T" + std::to_string(GetCurrentThreadId()) + "][M1250][Trace]" + strText + "\n";
}

std::string AuthAccountTest::ErrorLine(const std::string& strText) {
  return "[T" + std::to_string(GetCurrentThreadId()) + "][M1250][Error]" + strText + "\n";
}

// Counts non-overlapping occurrences, moving on by the length of strLine, which must therefore not
// be empty.
int AuthAccountTest::CountLines(const std::string& strLine) const {
  const std::string strText = m_debug.Text();
  int nCount = 0;
  for (size_t nPos = strText.find(strLine); nPos != std::string::npos;
       nPos = strText.find(strLine, nPos + strLine.size()))
    ++nCount;
  return nCount;
}

std::vector<std::string> AuthAccountTest::ComponentLines() const {
  const std::string strPrefix = "[T" + std::to_string(GetCurrentThreadId()) + "][M1250]";
  std::vector<std::string> lines;
  for (const std::string& strLine : m_debug.Lines())
    if (strLine.rfind(strPrefix, 0) == 0) lines.push_back(strLine.substr(strPrefix.size()));
  return lines;
}

int AuthAccountTest::CountEvents(const std::string& strKind) const {
  int nCount = 0;
  for (const Event& event : m_sink.Events) nCount += event.strKind == strKind;
  return nCount;
}

}  // namespace authtest
