// A forked child never hands out the bytes its parent holds for its next draws: a GCM nonce
// the two drew alike would repeat under one key.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "server/codec/NonceBytes.h"

using authsrv::DrawNonceBytes;

TEST(NonceBytes, AForkedChildDrawsOtherBytesThanItsParent) {
  uint8_t first[12];
  ASSERT_TRUE(DrawNonceBytes(first, sizeof first));  // the parent's buffer now holds bytes to come
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    uint8_t drawn[64];
    const bool bOk = DrawNonceBytes(drawn, sizeof drawn);
    _exit(bOk && write(fds[1], drawn, sizeof drawn) == sizeof drawn ? 0 : 1);
  }
  close(fds[1]);
  std::vector<uint8_t> child(64), parent(64);
  size_t nRead = 0;
  for (ssize_t n; nRead < child.size() && (n = read(fds[0], child.data() + nRead, child.size() - nRead)) > 0;)
    nRead += static_cast<size_t>(n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(nRead, child.size());
  ASSERT_TRUE(DrawNonceBytes(parent.data(), parent.size()));
  EXPECT_NE(child, parent);
  // Not even a piece of a nonce in common at the same place.
  for (size_t at = 0; at + 12 <= child.size(); at += 12)
    EXPECT_FALSE(std::equal(child.begin() + at, child.begin() + at + 12, parent.begin() + at)) << at;
}
