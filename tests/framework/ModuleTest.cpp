// AuthAccount.dll and the framework together: the module made through the factory from a
// component registry, sending request 308 to a loopback server that opens its body with the
// request key, and unloaded by the pump once its last component is gone.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "GcmBlocks.h"
#include "LoopbackServer.h"
#include "mosri/AuthAccount.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// Must stay alive from Advise to Unadvise, since the module holds a pointer to it for its
// callbacks.
struct NullEvents : IAuthAccountEvents {
  int GetVersion() override { return 1; }
  void OnAuthSignature(const unsigned char*, DWORD) override {}
  void OnAuthError(const AuthError*) override { ++nErrors; }
  void OnVerifyQuestion(const QuestionBlock*) override {}
  int nErrors = 0;
};

// The plaintext of nonce | ciphertext | tag, or empty when the tag does not verify.
std::string Open(const fwtest::Bytes& key, const std::string& sealed) {
  fwtest::Bytes plain;
  // An empty text makes the caller's size check fail before any field is read from it.
  if (!fwtest::OpenBlock(key, fwtest::Bytes(sealed.begin(), sealed.end()), plain)) return "";
  return std::string(plain.begin(), plain.end());
}

// Reads nBytes with the highest first: 0x12 0x34 gives 0x1234. The cast keeps bytes from 0x80 up
// from being sign-extended into the bits above. Nothing checks the range, so callers make sure
// that nAt + nBytes lies within the string.
unsigned Be(const std::string& s, size_t nAt, int nBytes) {
  unsigned n = 0;
  for (int k = 0; k < nBytes; ++k) n = (n << 8) | static_cast<unsigned char>(s[nAt + k]);
  return n;
}

TEST(ModuleThroughFactory, SendsARequestTheServerCanOpen) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  fwtest::LoopbackServer server;
  ASSERT_TRUE(server.Listening());
  mosri_test::TempDir dir;
  dir.MakeDir("config");
  dir.WriteText(
      "config\\OndiSvrs.xml",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Servers><AuthServer><Server host=\"127.0.0.1\" port=\"" +
          std::to_string(server.Port()) + "\"/></AuthServer></Servers>\n");
  const std::string strModule = mosri_test::ExeDirectory() + "\\AuthAccount.dll";
  const std::string strRegistry =
      dir.WriteText("Mosri.ini", "[1250]\nDLL=" + strModule +
                                     "\n[mosri_rootpath]\nmosri_rootpath_data=" + dir.Path() + "\n");

  IAuthAccount* pAuth = static_cast<IAuthAccount*>(
      fwtest::Factory()->CreateInstance(MOSRI_ID_AUTH_ACCOUNT, strRegistry.c_str()));
  ASSERT_NE(pAuth, nullptr);
  NullEvents events;
  static_cast<IEventSource*>(pAuth)->Advise(static_cast<IAuthAccountEvents*>(&events), 0);
  pAuth->SetBusinessCode(0x1234);
  ASSERT_NE(pAuth->Initialize(nullptr), 0u);
  const unsigned char loginKey[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                      0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  const unsigned char signature[4] = {'s', 'i', 'g', '!'};
  ASSERT_EQ(pAuth->SetLoginInfo(123456789, loginKey, 16, signature, 4), 1u);
  ASSERT_NE(pAuth->VerifyAuthSignature(11, 22, 33, 44, 55, 66, nullptr, 0), 0u);

  ASSERT_TRUE(fwtest::PumpUntil([&] {
    const std::string r = server.Received();
    return r.size() >= 2 && r.size() >= Be(r, 0, 2);
  }));
  const std::string packet = server.Received();
  ASSERT_EQ(packet.size(), Be(packet, 0, 2));
  EXPECT_EQ(Be(packet, 2, 2), 0x1234u);
  EXPECT_EQ(Be(packet, 12, 4), 123456789u);
  ASSERT_EQ(Be(packet, 17, 1), 4u);
  // HMAC-SHA256("Hex:00112233445566778899AABBCCDDEEFF", "request")
  const fwtest::Bytes requestKey =
      fwtest::Hex("5a54a3f6ec5b92df4a8fb7045487684dd8b7e73f64886062d68ac15afaa055e6");
  const std::string body = Open(requestKey, packet.substr(18 + 4));
  ASSERT_GE(body.size(), 50u) << "the body opens with the request key of the key text";
  EXPECT_EQ(Be(body, 2, 2), 308u);
  EXPECT_EQ(Be(body, 16, 4), 123456789u);
  EXPECT_EQ(Be(body, 24, 4), 11u);
  EXPECT_EQ(Be(body, 28, 4), 22u);

  // The module's last component goes: the pump unloads the library afterwards.
  static_cast<IEventSource*>(pAuth)->Unadvise(static_cast<IAuthAccountEvents*>(&events));
  EXPECT_EQ(fwtest::Factory()->ReleaseInstance(pAuth), 1);
  fwtest::Pump(0);
  EXPECT_EQ(GetModuleHandleA(strModule.c_str()), nullptr);
}

// A registry that names its root relative to itself ("." here) works wherever it is put: the
// module gets the registry's folder as its root and finds its server list under it.
TEST(ModuleThroughFactory, RelativeRootIsTheRegistryFolder) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  mosri_test::TempDir dir;
  dir.WriteText("config\\OndiSvrs.xml",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<Servers><AuthServer><Server host=\"127.0.0.1\" port=\"9\"/></AuthServer></Servers>\n");
  dir.WriteText("lists\\other.xml", "");
  const std::string strModule = mosri_test::ExeDirectory() + "\\AuthAccount.dll";
  const std::string strRegistry =
      dir.WriteText("Mosri.ini", "[1250]\nDLL=" + strModule + "\n[mosri_rootpath]\nmosri_rootpath_data=.\n");

  IAuthAccount* pAuth = static_cast<IAuthAccount*>(
      fwtest::Factory()->CreateInstance(MOSRI_ID_AUTH_ACCOUNT, strRegistry.c_str()));
  ASSERT_NE(pAuth, nullptr);
  EXPECT_NE(pAuth->Initialize(nullptr), 0u) << "config\\OndiSvrs.xml beside the registry";
  EXPECT_EQ(pAuth->SetFreePath("lists\\other.xml"), 1u) << "relative names are under the root";
  EXPECT_EQ(pAuth->SetFreePath("other.xml"), 0u);

  EXPECT_EQ(fwtest::Factory()->ReleaseInstance(pAuth), 1);
  fwtest::Pump(0);
  EXPECT_EQ(GetModuleHandleA(strModule.c_str()), nullptr);
}

}  // namespace
