// The store key of a Redis store as its file holds it, in every form keys are made in.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "server/store/StoreRecord.h"

using namespace authsrv;

TEST(StoreKey, ReadInEveryFormAKeyIsMadeIn) {
  char dir[] = "/tmp/authsrv-key-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/key";
  std::string raw(32, '\0');
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = char(0xC0 + i);  // no hex digit, no base64
  struct Case {
    const char* pszName;
    std::string strFile;
    bool bLoads;
  };
  const std::string hex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  const Case cases[] = {
      {"hex with its line end", hex + "\n", true},
      {"hex in upper case, blanks between bytes",
       "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 "
       "18 19 1A 1B 1C 1D 1E 1F",
       true},
      {"base64", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\n", true},
      {"the bytes themselves", raw, true},
      {"31 bytes in hex", hex.substr(2) + "\n", false},
      {"31 bytes", raw.substr(1), false},
      {"a word", "secret\n", false},
      {"empty", "", false},
  };
  std::string error;
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.strFile;
    StoreKey key;
    EXPECT_EQ(StoreKey::Load(path, key, error), c.bLoads) << c.pszName << ": " << error;
    if (!c.bLoads) {
      EXPECT_NE(error.find("is not 32 bytes"), std::string::npos) << error;
    }
  }
  // Hex, base64 and the bytes of one key are one key: they seal alike.
  std::string sealed;
  for (const std::string& form : {hex, std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=")}) {
    std::ofstream(path, std::ios::trunc) << form;
    StoreKey key;
    ASSERT_TRUE(StoreKey::Load(path, key, error)) << error;
    Signer signer(key);
    const std::string s = SealRecord(signer, 7, "n:00", ReplyRecord{});
    EXPECT_TRUE(sealed.empty() || s == sealed) << form;
    sealed = s;
  }
  unlink(path.c_str());
  rmdir(dir);
}
