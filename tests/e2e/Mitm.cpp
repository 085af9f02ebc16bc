// A man in the middle for the end-to-end cases: a TCP proxy on a free loopback port between
// authhost and authserverd that holds no key. It tells packets apart by their 16-bit length
// prefix and their place on a connection (the client's first is request 308, the server's
// second is reply 311), and so can capture a reply and play it back where it does not belong.
//
//   e2e_mitm UPSTREAM_PORT MODE FILE
//     capture         forwards everything; writes the server's second packet of the first
//                     connection to FILE
//     replay-at-308   answers the client's first packet with FILE's packet, then forwards
//                     that packet and everything after it
//     replay-for-310  forwards, but drops the server's second packet, sends FILE's packet in
//                     its place and closes the connection
//
// Prints "listening 127.0.0.1:PORT" first, then a line for each thing it does; runs until it
// is killed. Connections are served one after the other.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

enum class Mode { Capture, ReplayAt308, ReplayFor310 };

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

bool WriteAll(int fd, const Bytes& bytes) {
  size_t nDone = 0;
  while (nDone < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + nDone, bytes.size() - nDone, MSG_NOSIGNAL);
    if (n <= 0) return false;
    nDone += size_t(n);
  }
  return true;
}

// Cuts whole packets off the front of what a side has sent so far.
bool NextPacket(Bytes& pending, Bytes& packet) {
  if (pending.size() < 2) return false;
  const size_t n = size_t(pending[0]) << 8 | pending[1];
  if (n < 2 || pending.size() < n) return false;
  packet.assign(pending.begin(), pending.begin() + long(n));
  pending.erase(pending.begin(), pending.begin() + long(n));
  return true;
}

int ConnectUpstream(int nPort) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(nPort));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

class Proxy {
 public:
  Proxy(Mode mode, const std::string& strFile) : m_mode(mode), m_strFile(strFile) {
    if (mode == Mode::Capture) return;
    std::ifstream in(strFile, std::ios::binary);
    m_replay.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (m_replay.empty()) {
      Say("no captured packet in " + strFile);
      exit(2);
    }
  }

  // Relays one connection until either side ends it.
  void Serve(int client, int server) {
    Bytes fromClient, fromServer, packet;
    int nClientPackets = 0, nServerPackets = 0;
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    uint8_t buffer[4096];
    for (;;) {
      if (poll(fds, 2, -1) < 0) return;
      for (int k = 0; k < 2; ++k) {
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = recv(fds[k].fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          Say(k == 0 ? "the client closed" : "the server closed");
          return;
        }
        Bytes& pending = k == 0 ? fromClient : fromServer;
        pending.insert(pending.end(), buffer, buffer + n);
        while (NextPacket(pending, packet)) {
          const bool bGoOn = k == 0 ? FromClient(++nClientPackets, packet, client, server)
                                    : FromServer(++nServerPackets, packet, client);
          if (!bGoOn) return;
        }
      }
    }
  }

 private:
  bool FromClient(int nIndex, const Bytes& packet, int client, int server) {
    Say("client packet " + std::to_string(nIndex) + ": " + std::to_string(packet.size()) + " bytes");
    if (m_mode == Mode::ReplayAt308 && nIndex == 1) {
      Say("replayed the captured reply in answer to it");
      if (!WriteAll(client, m_replay)) return false;
    }
    return WriteAll(server, packet);
  }

  bool FromServer(int nIndex, const Bytes& packet, int client) {
    Say("server packet " + std::to_string(nIndex) + ": " + std::to_string(packet.size()) + " bytes");
    if (nIndex == 2 && m_mode == Mode::Capture && !m_bCaptured) {
      std::ofstream out(m_strFile, std::ios::binary);
      out.write(reinterpret_cast<const char*>(packet.data()), std::streamsize(packet.size()));
      m_bCaptured = bool(out);
      Say(m_bCaptured ? "captured it" : "cannot write " + m_strFile);
    }
    if (nIndex == 2 && m_mode == Mode::ReplayFor310) {
      Say("dropped it, replayed the captured reply in its place and closed");
      WriteAll(client, m_replay);
      return false;
    }
    return WriteAll(client, packet);
  }

  Mode m_mode;
  std::string m_strFile;
  Bytes m_replay;
  bool m_bCaptured = false;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 4 ? argv[2] : "";
  if (mode != "capture" && mode != "replay-at-308" && mode != "replay-for-310") {
    fprintf(stderr, "usage: e2e_mitm UPSTREAM_PORT capture|replay-at-308|replay-for-310 FILE\n");
    return 64;
  }
  const int nUpstream = atoi(argv[1]);
  Proxy proxy(mode == "capture"         ? Mode::Capture
              : mode == "replay-at-308" ? Mode::ReplayAt308
                                        : Mode::ReplayFor310,
              argv[3]);

  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t nAt = sizeof at;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      listen(listener, 8) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&at), &nAt) != 0) {
    perror("e2e_mitm: listen");
    return 1;
  }
  Say("listening 127.0.0.1:" + std::to_string(ntohs(at.sin_port)));
  for (;;) {
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    Say("connection");
    const int server = ConnectUpstream(nUpstream);
    if (server < 0) Say("the server cannot be reached");
    else proxy.Serve(client, server);
    if (server >= 0) close(server);
    close(client);
  }
}
