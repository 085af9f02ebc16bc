// Connections cannot starve the server: frame deadlines, the idle limit, caps per address and
// in all with the oldest idle connection making room, buffers that grow with what arrives, and
// accepts that back off when descriptors run out. The attacks are fixtures (Attackers.h); the
// server's clock is set by hand.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include "Attackers.h"

using namespace srvtest;
using authsrv::ConnectionLimits;

namespace {

ConnectionLimits With(uint32_t nPeerLimit, uint32_t nConnectionLimit) {
  ConnectionLimits c = LoopbackServer::Connections();
  c.nPeerLimit = nPeerLimit;
  c.nConnectionLimit = nConnectionLimit;
  return c;
}

size_t OpenDescriptors() {
  size_t n = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir)) ++n;
  if (dir) closedir(dir);
  return n - 3;  // ".", ".." and the folder's own descriptor
}

}  // namespace

TEST(Starvation, AFrameMustBeWholeWithinTheDeadlineOfItsFirstByte) {
  LoopbackServer server;
  const Login l = SampleLogin10001();
  {  // slow, but whole in time: served
    const Bytes ask = Ask308(l);
    SlowSender slow(server.Port(), ask);
    while (slow.Send(10)) {
      server.Clock().AdvanceMs(500);
      server.CheckDeadlines();
    }
    EXPECT_EQ(MustRead(slow.Client().ReadPacket(), ask, l).ulResult, 1u);
  }
  ASSERT_TRUE(server.WaitLog("closed by the client"));  // its buffer is gone: only the next one's counts
  // A byte a second keeps the frame coming, but not for longer than its deadline.
  SlowSender slowloris(server.Port(), Ask308(l));
  slowloris.Send();
  ASSERT_TRUE(server.WaitBuffered(1));
  for (int i = 0; i < 10; ++i) {
    server.Clock().AdvanceSeconds(1);
    server.CheckDeadlines();
    ASSERT_TRUE(slowloris.Send());
  }
  server.Settle();
  EXPECT_FALSE(slowloris.Client().ClosedByServer()) << "10 s after its first byte exactly";
  server.Clock().AdvanceMs(1);
  server.CheckDeadlines();
  ASSERT_TRUE(server.WaitLog("no whole frame within 10 s of its first byte, closing"));
  EXPECT_TRUE(slowloris.Client().ClosedByServer());
}

TEST(Starvation, AConnectionWithoutTrafficIsClosedAfterTheIdleLimit) {
  LoopbackServer server;
  const Login l = SampleLogin10001();
  RawClient silent(server.Port());
  RawClient player(server.Port());
  const Bytes ask = Ask308(l);
  player.Send(ask);
  const Reply info = MustRead(player.ReadPacket(), ask, l);
  server.Settle();
  // The player takes nearly all the time his session gives him to answer.
  server.Clock().AdvanceSeconds(599);
  server.CheckDeadlines();
  const Bytes answer = Answer310(l, info);
  player.Send(answer);
  EXPECT_EQ(MustRead(player.ReadPacket(), answer, l).ulResult, 0u);

  server.Clock().AdvanceSeconds(1);
  server.CheckDeadlines();
  server.Settle();
  EXPECT_FALSE(silent.ClosedByServer()) << "600 s without a byte exactly";
  server.Clock().AdvanceMs(1);
  server.CheckDeadlines();
  ASSERT_TRUE(server.WaitLog("idle for more than 600 s, closing"));
  EXPECT_TRUE(silent.ClosedByServer());
  EXPECT_FALSE(player.ClosedByServer()) << "its last frame was 1 s ago";
}

TEST(Starvation, HalfFramesFromOneAddressCannotCrowdOutOthers) {
  LoopbackServer server({}, authsrv::AccountLimits(), With(20, 1000));
  HalfFrames flood(server.Port(), 20, "127.0.0.2");
  ASSERT_TRUE(server.WaitBuffered(20 * 2));  // each has sent its length prefix: none is idle
  HalfFrames more(server.Port(), 10, "127.0.0.2");
  ASSERT_TRUE(server.WaitLogCount("refused: 20 connections from 127.0.0.2, none idle", 10));
  EXPECT_EQ(more.ClosedByServer(), 10u);
  EXPECT_TRUE(Verify(server.Port())) << "a player from another address is served at once";
  EXPECT_EQ(flood.ClosedByServer(), 0u);

  server.Clock().AdvanceSeconds(11);
  server.CheckDeadlines();
  ASSERT_TRUE(server.WaitLogCount("no whole frame within 10 s", 20));
  EXPECT_EQ(flood.ClosedByServer(), 20u);
  EXPECT_EQ(server.BufferedBytes(), 0u);
}

TEST(Starvation, AtTheCapTheOldestIdleConnectionMakesRoom) {
  LoopbackServer server({}, authsrv::AccountLimits(), With(512, 3));
  RawClient oldest(server.Port());
  ASSERT_TRUE(server.WaitLog("#1 connected"));
  RawClient reading(server.Port());
  ASSERT_TRUE(server.WaitLog("#2 connected"));
  RawClient idle(server.Port());
  ASSERT_TRUE(server.WaitLog("#3 connected"));
  reading.Send(Bytes{0x01, 0x00});  // inside a frame, so not idle
  ASSERT_TRUE(server.WaitBuffered(2));

  EXPECT_TRUE(Verify(server.Port()));
  ASSERT_TRUE(server.WaitLog("#1 closed, the oldest idle, to make room for a new connection (3 connections in all)"));
  EXPECT_TRUE(oldest.ClosedByServer());
  ASSERT_TRUE(server.WaitLog("#4 closed by the client"));

  // With every connection inside a frame there is nothing to close: the new one is refused.
  idle.Send(Bytes{0x01, 0x00});
  RawClient third(server.Port());
  ASSERT_TRUE(server.WaitLog("#5 connected"));
  third.Send(Bytes{0x01});
  ASSERT_TRUE(server.WaitBuffered(5));
  RawClient refused(server.Port());
  ASSERT_TRUE(server.WaitLog("refused: 3 connections in all, none idle"));
  EXPECT_TRUE(refused.ClosedByServer());
  EXPECT_FALSE(reading.ClosedByServer());
}

TEST(Starvation, AFramesBufferGrowsAsItsBytesArrive) {
  LoopbackServer server;
  // Each announces the largest frame (65535 bytes) and sends ten bytes of it.
  HalfFrames flood(server.Port(), 200, "127.0.0.2", Bytes{0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(server.WaitBuffered(200 * 10));
  EXPECT_LE(server.BufferedBytes(), 200u * 32) << "not the 13 MB the announced lengths would take";
}

TEST(Starvation, AcceptFailuresBackOffAndRecover) {
  using Ms = HandDelayer::Ms;
  LoopbackServer server;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Clients connected while no descriptor is left for the server to take them with.
  const int kClients = 3;
  rlimit tight = saved;
  tight.rlim_cur = OpenDescriptors() + kClients;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.Port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Every client descriptor first: the server's first accept must already find none left.
  std::vector<int> clients;
  for (int i = 0; i < kClients; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    if (fd >= 0) clients.push_back(fd);
  }
  for (int fd : clients) EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  const bool bFailed = server.WaitLog("accept failed: Too many open files; trying again with growing pauses");
  // Each retry fails again and waits twice as long.
  for (Ms pause : {Ms(10), Ms(20), Ms(40)}) {
    if (!bFailed || !server.Housekeeping().WaitHeldFor(pause)) break;
    if (pause == Ms(40)) setrlimit(RLIMIT_NOFILE, &saved);
    server.Housekeeping().RunNext(pause);
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(bFailed);
  ASSERT_TRUE(server.WaitLog("accept works again after 3 failures"));
  ASSERT_TRUE(server.WaitLogCount("connected from 127.0.0.1", kClients));
  const std::string log = server.LogText();
  EXPECT_EQ(log.find("accept failed"), log.rfind("accept failed")) << "one line for the run of failures";
  for (int fd : clients) close(fd);
}
