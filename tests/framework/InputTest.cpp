// The readers of outside input: the packet framer and the server-list parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/config/ServerList.h"
#include "framework/net/PacketFramer.h"

namespace {

using mosfact::PacketFramer;

// A packet of nTotal bytes, prefix included, with the length big-endian in the first two: 300 is
// 0x012C, so 01 2C and then 298 fill bytes. nTotal must lie between 2 and 65535, or the prefix
// does not fit the string or the length does not fit the prefix.
std::string Packet(size_t nTotal, char chFill) {
  std::string p(nTotal, chFill);
  p[0] = static_cast<char>(nTotal >> 8);
  p[1] = static_cast<char>(nTotal & 0xFF);
  return p;
}

// Feeds the stream in chunks of nChunk bytes; returns the packets, then "!" and the result
// that ended it when the stream broke a rule.
std::vector<std::string> Frame(const std::string& stream, size_t nChunk, uint32_t nMax = 1000,
                               int nWidth = 2) {
  PacketFramer framer(nWidth, nMax);
  std::vector<std::string> out;
  for (size_t k = 0; k < stream.size(); k += nChunk) {
    const std::string chunk = stream.substr(k, nChunk);
    framer.Feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    // One chunk can complete several packets, so the framer is drained until it asks for more
    // before the next chunk goes in.
    for (;;) {
      const uint8_t* p = nullptr;
      size_t n = 0;
      PacketFramer::Result r = framer.Next(&p, &n);
      if (r == PacketFramer::NEED_MORE) break;
      if (r != PacketFramer::PACKET) {
        out.emplace_back(r == PacketFramer::TOO_LONG ? "!long" : "!short");
        return out;
      }
      // Copied at once, so the results do not depend on how long the framer keeps the bytes behind
      // p.
      out.emplace_back(reinterpret_cast<const char*>(p), n);
    }
  }
  return out;
}

TEST(PacketFramer, WholePacketsWhateverTheChunks) {
  const std::string a = Packet(2, 'a'), b = Packet(300, 'b'), c = Packet(7, 'c');
  const std::vector<std::string> expected = {a, b, c};
  // The stream is 2 + 300 + 7 = 309 bytes. Chunks of 1 split every prefix, chunks of 3 join the
  // whole first packet to the first prefix byte of the second, and 1000 delivers everything in one
  // feed.
  for (size_t nChunk : {size_t(1), size_t(2), size_t(3), size_t(299), size_t(1000)}) {
    SCOPED_TRACE(nChunk);
    EXPECT_EQ(Frame(a + b + c, nChunk), expected);
  }
  EXPECT_EQ(Frame(a + b.substr(0, 100), 1), std::vector<std::string>{a}) << "an unfinished packet waits";
}

// The length counts the prefix itself, so the smallest legal value is the prefix width: 1 is too
// short for a 2-byte prefix, but with a 1-byte prefix it is a packet without a body. The case over
// the limit feeds only the two prefix bytes, so 51 against 50 must be refused without waiting for
// a body. Literals with zero bytes carry an explicit size, since the string would otherwise end at
// the first zero.
TEST(PacketFramer, LengthRules) {
  struct Case {
    const char* lpszName;
    std::string stream;
    uint32_t nMax;
    int nWidth;
    std::vector<std::string> expected;
  } cases[] = {
      {"at the limit", Packet(50, 'x'), 50, 2, {Packet(50, 'x')}},
      {"over the limit, seen before its body", Packet(51, 'x').substr(0, 2), 50, 2, {"!long"}},
      {"length 1 with a 2-byte prefix", std::string("\x00\x01", 2), 50, 2, {"!short"}},
      {"length 0", std::string("\x00\x00", 2), 50, 2, {"!short"}},
      {"4-byte prefix", std::string("\x00\x00\x00\x05z", 5), 50, 4, {std::string("\x00\x00\x00\x05z", 5)}},
      {"4-byte prefix near 4 GiB", std::string("\xff\xff\xff\xff", 4), 1u << 20, 4, {"!long"}},
      {"1-byte prefix", std::string("\x02z\x01", 3), 50, 1, {"\x02z", "\x01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    EXPECT_EQ(Frame(c.stream, 1, c.nMax, c.nWidth), c.expected);
  }
}

std::string Xml(const std::string& strSection) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Servers>" + strSection + "</Servers>";
}

// Only the first AuthServer section counts, so neither the server under Other nor the one in the
// second AuthServer may appear. Within the section, comments and unknown elements are passed over,
// attributes may come in either order, and an IPv6 host loses its brackets. Port 65535 is the
// highest accepted, the counterpart of the refused 65536 below.
TEST(ServerList, ReadsTheServersOfTheSection) {
  const std::string xml =
      Xml("<Other><Server host=\"9.9.9.9\" port=\"1\"/></Other>"
          "<AuthServer><!-- first --><Server host=\"127.0.0.1\" port=\"8601\"/>"
          "<Note/><Server port=\"443\" host=\"[2001:db8::1]\"/>"
          "<Server host=\"auth2.example.net\" port=\"65535\"></Server></AuthServer>"
          "<AuthServer><Server host=\"ignored\" port=\"2\"/></AuthServer>");
  std::vector<mosfact::ServerAddress> servers;
  std::string strError;
  ASSERT_TRUE(mosfact::ParseServerList(xml.data(), xml.size(), "AuthServer", servers, strError)) << strError;
  ASSERT_EQ(servers.size(), 3u);
  EXPECT_EQ(servers[0].strHost, "127.0.0.1");
  EXPECT_EQ(servers[0].nPort, 8601);
  EXPECT_EQ(servers[1].strHost, "2001:db8::1");
  EXPECT_EQ(servers[1].nPort, 443);
  EXPECT_EQ(servers[2].strHost, "auth2.example.net");
  EXPECT_EQ(servers[2].nPort, 65535);
}

TEST(ServerList, RefusesUnusableLists) {
  std::string many;
  // The loop runs to MAX_SERVERS inclusive and so makes one entry too many. Each entry is valid by
  // itself, which leaves the count as the only ground for refusal.
  for (int k = 0; k <= mosfact::MAX_SERVERS; ++k) many += "<Server host=\"h\" port=\"1\"/>";
  struct Case {
    const char* lpszName;
    std::string xml;
  } cases[] = {
      {"empty file", ""},
      {"not XML", "hello"},
      {"unclosed", Xml("<AuthServer><Server host=\"a\" port=\"1\"/>")},
      {"no section", Xml("<Other/>")},
      {"section deeper than the root's child",
       Xml("<X><AuthServer><Server host=\"a\" port=\"1\"/></AuthServer></X>")},
      {"no server", Xml("<AuthServer><Host/></AuthServer>")},
      {"no host", Xml("<AuthServer><Server port=\"1\"/></AuthServer>")},
      {"empty host", Xml("<AuthServer><Server host=\"\" port=\"1\"/></AuthServer>")},
      {"blank in host", Xml("<AuthServer><Server host=\"a b\" port=\"1\"/></AuthServer>")},
      {"no port", Xml("<AuthServer><Server host=\"a\"/></AuthServer>")},
      {"port 0", Xml("<AuthServer><Server host=\"a\" port=\"0\"/></AuthServer>")},
      {"port too big", Xml("<AuthServer><Server host=\"a\" port=\"65536\"/></AuthServer>")},
      {"port not decimal", Xml("<AuthServer><Server host=\"a\" port=\"0x50\"/></AuthServer>")},
      {"too many servers", Xml("<AuthServer>" + many + "</AuthServer>")},
      {"a DTD",
       "<!DOCTYPE Servers [<!ENTITY h \"a\">]><Servers><AuthServer><Server host=\"&h;\" "
       "port=\"1\"/></AuthServer></Servers>"},
  };
  // A refusal must also give an error text and leave the list empty, even where usable servers
  // come before the fault, as in the unclosed section and the overlong list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    std::vector<mosfact::ServerAddress> servers;
    std::string strError;
    EXPECT_FALSE(mosfact::ParseServerList(c.xml.data(), c.xml.size(), "AuthServer", servers, strError));
    EXPECT_FALSE(strError.empty());
    EXPECT_TRUE(servers.empty());
  }
}

}  // namespace
