// The server over loopback: a whole exchange, each fault mode, bad peers, frames that come
// together or in pieces, many clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "Loopback.h"

using namespace srvtest;

// The second half shows that a session is not bound to the connection it began on: the ids from
// reply 309 are enough to finish it elsewhere.
TEST(Loopback, VerifiesOnOneConnectionOrAcrossTwo) {
  LoopbackServer server;
  EXPECT_TRUE(Verify(server.Port()));

  // Reply 309 on one connection, request 310 on the next (as after a dropped connection).
  const Login l = SampleLogin10001();
  Reply info;
  {
    // The end of this block closes the first connection before the second one opens.
    RawClient first(server.Port());
    const Bytes ask = Ask308(l);
    first.Send(ask);
    info = MustRead(first.ReadPacket(), ask, l);
  }
  RawClient second(server.Port());
  const Bytes answer = Answer310(l, info);
  second.Send(answer);
  EXPECT_EQ(MustRead(second.ReadPacket(), answer, l).ulResult, 0u);
  EXPECT_TRUE(server.WaitLog("closed by the client"));
}

// Each peer must be closed without a single byte in return; the reason shows only in the server's
// log.
TEST(Loopback, PeersNoReplyCouldServeAreClosed) {
  LoopbackServer server;
  Login wrongKey = SampleLogin10001();
  wrongKey.LoginKey[15] ^= 0xFF;
  Login unknown = SampleLogin10001();
  // The unknown UIN is put in both the login and the body, so the two agree and the missing
  // account is what stops the request.
  unknown.dwUin = 424242;
  // The last case has a correct length, 5 bytes in all, so it passes as a frame and fails on its
  // header: offset 4 holds the 3 that the log names.
  const Bytes cases[] = {
      Ask308(wrongKey),
      Packet(unknown, Body308(424242)),
      Bytes{0x00, 0x01},  // a length below its own two bytes
      Bytes{0x00, 0x05, 1, 2, 3},
  };
  for (const Bytes& request : cases) {
    RawClient c(server.Port());
    c.Send(request);
    // ReadToEnd returns only once the connection has ended, so this line checks the close as well
    // as the silence. A server that kept the connection open would hang the test here.
    EXPECT_TRUE(c.ReadToEnd().empty()) << request.size();
  }
  EXPECT_TRUE(server.WaitLog("wrong login key"));
  EXPECT_TRUE(server.WaitLog("unknown UIN 424242"));
  EXPECT_TRUE(server.WaitLog("below its own 2 bytes"));
  EXPECT_TRUE(server.WaitLog("malformed request (unexpected header byte 4 3)"));
}

TEST(Loopback, AnEventWritesItsLinesInOneWrite) {
  struct Case {
    const char* lpszName;
    std::function<void(unsigned short nPort)> act;
    const char* lpszLastLine;
    size_t nWrites;
  };
  const Case cases[] = {
      {"a verification: the 308 with the connect, the 310, the close",
       [](unsigned short nPort) { EXPECT_TRUE(Verify(nPort)); }, "closed by the client", 3},
      {"a malformed request with the connect and the close",
       [](unsigned short nPort) {
         RawClient c(nPort);
         c.Send(Bytes{0x00, 0x05, 1, 2, 3});
         EXPECT_TRUE(c.ReadToEnd().empty());
       },
       "closed by the server", 1},
      {"a length below its own bytes",
       [](unsigned short nPort) {
         RawClient c(nPort);
         c.Send(Bytes{0x00, 0x01});
         EXPECT_TRUE(c.ReadToEnd().empty());
       },
       "below its own 2 bytes", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    LoopbackServer server;
    c.act(server.Port());
    ASSERT_TRUE(server.WaitLog(c.lpszLastLine));
    server.Settle();
    EXPECT_EQ(server.LogWrites(), c.nWrites) << server.LogText();
  }
}

TEST(LoopbackFault, NeverWithholdsTheReplyAndKeepsReading) {
  // The x1 limits the rule to the first request 308, which leaves the second one to be answered
  // normally.
  LoopbackServer server({"never@308x1"});
  const Login l = SampleLogin10001();
  RawClient c(server.Port());
  const Bytes firstAsk = Ask308(l);
  c.Send(firstAsk);
  // Waiting for the log line makes sure the first request has used up the fault before the second
  // is sent.
  ASSERT_TRUE(server.WaitLog("fault never@308"));
  const Bytes secondAsk = Ask308(l);
  c.Send(secondAsk);
  // The first packet back answers the second request: the first got none.
  const Bytes reply = c.ReadPacket();
  Reply r;
  // A reply opens only against the bytes of the request it answers, and two requests 308 of one
  // login differ. Failing with the first and opening with the second therefore proves which one
  // was answered.
  EXPECT_FALSE(ReadReply(reply, firstAsk, l, r));
  const Reply info = MustRead(reply, secondAsk, l);
  EXPECT_EQ(info.ulResult, 1u);
  const Bytes answer = Answer310(l, info);
  c.Send(answer);
  EXPECT_EQ(MustRead(c.ReadPacket(), answer, l).ulResult, 0u);
}

TEST(LoopbackFault, LateHoldsTheReplyForTheGivenTime) {
  LoopbackServer server({"late:5000@310"});
  const Login l = SampleLogin10001();
  RawClient c(server.Port());
  const Bytes ask = Ask308(l);
  c.Send(ask);
  const Reply info = MustRead(c.ReadPacket(), ask, l);  // 308 is not affected
  const Bytes answer = Answer310(l, info);
  c.Send(answer);
  ASSERT_TRUE(server.Delayer().WaitHeld(1));
  EXPECT_EQ(server.Delayer().Delays(),
            std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(5000)});
  EXPECT_EQ(c.Available(), 0u) << "nothing is written before the delay ends";
  server.Delayer().RunNext();
  EXPECT_EQ(MustRead(c.ReadPacket(), answer, l).ulResult, 0u);
}

TEST(LoopbackFault, CloseSendsThatManyBytesOfTheReply) {
  const Login l = SampleLogin10001();
  for (unsigned n : {0u, 1u, 17u, 60u, 100000u}) {
    LoopbackServer server({"close:" + std::to_string(n) + "@308"});
    RawClient c(server.Port());
    const Bytes ask = Ask308(l);
    c.Send(ask);
    const Bytes got = c.ReadToEnd();
    if (n >= 100000u) {
      EXPECT_EQ(MustRead(got, ask, l).ulResult, 1u) << "a count past the reply sends all of it";
      continue;
    }
    ASSERT_EQ(got.size(), n);
    const Bytes header = {0x00, 0x07, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x01,
                          0xFF, 0xFF, 0x00, 0x00, 0x27, 0x11, 0x01};
    for (size_t i = 2; i < std::min<size_t>(n, 17); ++i) EXPECT_EQ(got[i], header[i - 2]) << "byte " << i;
  }
}

TEST(LoopbackFault, GarbageIsOneFramedPacketThatDoesNotDecipher) {
  LoopbackServer server({"garbage@308x1"});
  const Login l = SampleLogin10001();
  RawClient c(server.Port());
  const Bytes ask = Ask308(l);
  c.Send(ask);
  // The noise carries a valid length, so ReadPacket takes exactly that packet and the stream stays
  // aligned for the next reply.
  const Bytes noise = c.ReadPacket();
  ASSERT_GT(noise.size(), 46u);
  Reply r;
  EXPECT_FALSE(ReadReply(noise, ask, l, r));
  const Bytes again = Ask308(l);
  c.Send(again);  // the connection stays usable
  EXPECT_EQ(MustRead(c.ReadPacket(), again, l).ulResult, 1u);
}

TEST(LoopbackFault, TamperChangesOnlyTheTag) {
  LoopbackServer server({"tamper@310"});
  const Login l = SampleLogin10001();
  RawClient c(server.Port());
  const Bytes ask = Ask308(l);
  c.Send(ask);
  const Reply info = MustRead(c.ReadPacket(), ask, l);
  const Bytes answer = Answer310(l, info);
  c.Send(answer);
  Bytes tampered = c.ReadPacket();
  Reply r;
  EXPECT_FALSE(ReadReply(tampered, answer, l, r));
  // Undoing one flipped bit in the last byte makes the packet open again, which proves that
  // nothing else in it was changed.
  tampered.back() ^= 0x01;
  EXPECT_EQ(MustRead(tampered, answer, l).ulResult, 0u);
}

// The rule names the request, and the refusal arrives in its reply: 308 is refused in 309, 310 in
// 311. Result 2 stands where 1 and 0 would be without the fault.
TEST(LoopbackFault, RefuseAnswersWithTheAccountsRefusal) {
  const Login l = SampleLogin10001();
  {
    LoopbackServer server({"refuse@308"});
    RawClient c(server.Port());
    const Bytes ask = Ask308(l);
    c.Send(ask);
    const Reply info = MustRead(c.ReadPacket(), ask, l);
    EXPECT_EQ(info.ushCommand, 309);
    EXPECT_EQ(info.ulResult, 2u);
  }
  LoopbackServer server({"refuse@310"});
  RawClient c(server.Port());
  const Bytes ask = Ask308(l);
  c.Send(ask);
  const Bytes answer = Answer310(l, MustRead(c.ReadPacket(), ask, l));
  c.Send(answer);
  const Reply verdict = MustRead(c.ReadPacket(), answer, l);
  EXPECT_EQ(verdict.ushCommand, 311);
  EXPECT_EQ(verdict.ulResult, 2u);
  EXPECT_TRUE(verdict.SppKey.empty());
}

TEST(LoopbackFault, SplitSendsOneByteAtATime) {
  LoopbackServer server({"split:7@308"});
  server.Delayer().SetAuto(true);
  const Login l = SampleLogin10001();
  RawClient c(server.Port());
  const Bytes ask = Ask308(l);
  c.Send(ask);
  const Bytes reply = c.ReadPacket();
  EXPECT_EQ(MustRead(reply, ask, l).ulResult, 1u);
  // One write per byte: the first at once, each further one after the gap.
  EXPECT_EQ(server.Delayer().Delays(),
            std::vector<std::chrono::milliseconds>(reply.size() - 1, std::chrono::milliseconds(7)));
}

TEST(Loopback, ServesManyClientsAtOnce) {
  // All of them verify one account, which the default limits would not let them do at once.
  authsrv::AccountLimits limits;
  limits.nVerifyLimit = 100;
  limits.nSessionsPerAccount = 100;
  LoopbackServer server({}, limits);
  const Login l = SampleLogin10001();
  // Every client has its request in before any reply is read.
  std::vector<std::unique_ptr<RawClient>> clients;
  std::vector<Bytes> asks;
  for (int i = 0; i < 20; ++i) {
    clients.push_back(std::make_unique<RawClient>(server.Port()));
    asks.push_back(Ask308(l));
    clients.back()->Send(asks.back());
  }
  std::vector<uint16_t> sessions;
  for (size_t i = clients.size(); i-- > 0;) {
    const Reply info = MustRead(clients[i]->ReadPacket(), asks[i], l);
    EXPECT_EQ(info.ulResult, 1u);
    sessions.push_back(info.ushSourceId);
  }
  std::sort(sessions.begin(), sessions.end());
  EXPECT_EQ(std::unique(sessions.begin(), sessions.end()), sessions.end()) << "one session each";

  std::vector<std::thread> threads;
  std::vector<int> verified(16, 0);
  for (int& nVerified : verified)
    threads.emplace_back([&, pVerified = &nVerified] { *pVerified = Verify(server.Port()) ? 1 : 0; });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::count(verified.begin(), verified.end(), 1), 16);
}

TEST(Loopback, FramesThatComeTogetherAreTakenInTurn) {
  const Login l = SampleLogin10001();
  const auto cat = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto part = [](const Bytes& b, size_t nFrom, size_t nTo) {
    return Bytes(b.begin() + nFrom, b.begin() + std::min(nTo, b.size()));
  };
  struct Case {
    const char* pszName;
    // The client's writes, made of two frames.
    std::function<std::vector<Bytes>(const Bytes& first, const Bytes& second)> writes;
    size_t nReplies;
    bool bClientStops;      // the client closes its side after its writes
    const char* pszEnding;  // the log line that ends the connection, or none while it stays open
  };
  const Case cases[] = {
      {"two whole frames in one write",
       [&](const Bytes& a, const Bytes& b) { return std::vector<Bytes>{cat(a, b)}; }, 2, false, nullptr},
      {"a frame and one byte of the next, then the rest",
       [&](const Bytes& a, const Bytes& b) {
         return std::vector<Bytes>{cat(a, part(b, 0, 1)), part(b, 1, b.size())};
       },
       2, false, nullptr},
      {"a frame and the next one's head, then the rest",
       [&](const Bytes& a, const Bytes& b) {
         return std::vector<Bytes>{cat(a, part(b, 0, 20)), part(b, 20, b.size())};
       },
       2, false, nullptr},
      {"a frame and a length below its own 2 bytes",
       [&](const Bytes& a, const Bytes&) {
         return std::vector<Bytes>{cat(a, Bytes{0x00, 0x01, 0x55})};
       },
       1, false, "#1 packet length 1 below its own 2 bytes, closing"},
      {"a frame and the next one's head, then the end",
       [&](const Bytes& a, const Bytes& b) { return std::vector<Bytes>{cat(a, part(b, 0, 20))}; }, 1, true,
       "#1 closed by the client within a packet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    LoopbackServer server;
    RawClient client(server.Port());
    const Bytes asks[] = {Ask308(l), Ask308(l)};
    for (const Bytes& bytes : c.writes(asks[0], asks[1])) client.Send(bytes);
    if (c.bClientStops) client.StopSending();
    for (size_t i = 0; i < c.nReplies; ++i) EXPECT_EQ(MustRead(client.ReadPacket(), asks[i], l).ulResult, 1u);
    if (c.pszEnding) {
      EXPECT_TRUE(client.ReadToEnd().empty());
      EXPECT_TRUE(server.WaitLog(c.pszEnding));
    } else {
      server.Settle();
      EXPECT_FALSE(client.ClosedByServer());
      EXPECT_EQ(server.BufferedBytes(), 0u) << "idle again: no buffer held";
    }
  }
}
