// The root path read from the root-path store (component 991), and configuration paths joined
// to it. The cache is module-wide, so the store's sequence runs first, in one test.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "FactoryFixture.h"
#include "runtime/PathResolver.h"

using Lines = std::vector<std::string>;

class RootPathTest : public mosri_test::FactoryFixture {};

TEST_F(RootPathTest, ReadFromTheStoreUntilItGivesAPath) {
  // An empty value is taken as it is, and asked for again at the next request.
  m_factory->SetRegistry(1, 1, "");
  EXPECT_STREQ(GetRootPath(), "");
  const std::string strRegistry = kRegistryPath;
  Lines journal =
      Journal({"CreateInstance", "SetAutoFree", "OpenKey", "QueryValue", "ReleaseInstance", "Release("});
  ASSERT_EQ(journal.size(), 5u);
  EXPECT_EQ(journal[0], "CreateInstance(991," + strRegistry + ")");
  EXPECT_EQ(journal[1], "SetAutoFree(991,0)");
  EXPECT_EQ(journal[2], "OpenKey(0x3FFFFFF4,mosri_rootpath,1,0x3FFFFFF4)");
  EXPECT_EQ(journal[3].rfind("QueryValue(", 0), 0u);
  EXPECT_EQ(journal[3].substr(journal[3].find(',')), ",mosri_rootpath_data,1,260)");
  EXPECT_EQ(journal[4], "ReleaseInstance(991)");

  m_factory->ClearCalls();
  m_factory->SetRegistry(1, 1, "D:\\game");
  EXPECT_STREQ(GetRootPath(), "D:\\game");
  EXPECT_EQ(Journal({"CreateInstance"}), (Lines{"CreateInstance(991," + strRegistry + ")"}));

  // Once filled, the cache is not read again.
  m_factory->ClearCalls();
  m_factory->SetRegistry(1, 1, "E:\\other");
  EXPECT_STREQ(GetRootPath(), "D:\\game");
  EXPECT_EQ(GetRootPath(), GetRootPath());
  EXPECT_TRUE(Journal().empty());
}

// Expectations follow whatever root path the process has, so this also holds when run alone.
TEST(ConfigPath, ResolveAndJoin) {
  const std::string strRoot = GetRootPath();
  char szOut[260];

  EXPECT_EQ(TPathResolver::ResolveConfigPath("config\\OndiSvrs.xml", szOut, sizeof szOut), 1);
  EXPECT_EQ(std::string(szOut), strRoot + "\\config\\OndiSvrs.xml");
  for (const char* lpszAbsolute : {"E:\\x.xml", "\\x.xml"}) {
    EXPECT_EQ(TPathResolver::ResolveConfigPath(lpszAbsolute, szOut, sizeof szOut), 1);
    EXPECT_STREQ(szOut, lpszAbsolute);
  }

  // Refusals write nothing.
  strcpy(szOut, "untouched");
  EXPECT_EQ(TPathResolver::ResolveConfigPath("E:\\x.xml", szOut, 8), 0);  // 8 characters: no room
  EXPECT_EQ(TPathResolver::ResolveConfigPath("E:\\x.xml", nullptr, 260), 0);
  EXPECT_EQ(TPathResolver::ResolveConfigPath(nullptr, szOut, sizeof szOut), 0);
  EXPECT_EQ(TPathResolver::JoinRootPath("x", szOut, 1), 0);
  EXPECT_EQ(TPathResolver::JoinRootPath(nullptr, szOut, sizeof szOut), 0);
  EXPECT_EQ(TPathResolver::JoinRootPath("x", nullptr, sizeof szOut), 0);
  EXPECT_STREQ(szOut, "untouched");

  // A joined path that does not fit is cut, and still counts as success.
  EXPECT_EQ(TPathResolver::ResolveConfigPath("E:\\x.xml", szOut, 9), 1);
  const std::string strJoined = strRoot + "\\config\\OndiSvrs.xml";
  const int nCut = static_cast<int>(strJoined.size());  // one short of the terminator
  EXPECT_EQ(TPathResolver::JoinRootPath("config\\OndiSvrs.xml", szOut, nCut), 1);
  EXPECT_EQ(std::string(szOut), strJoined.substr(0, nCut - 1));
  EXPECT_EQ(TPathResolver::JoinRootPath("config\\OndiSvrs.xml", szOut, 2), 1);
  EXPECT_EQ(std::string(szOut), strJoined.substr(0, 1));
}
