// hostile-authserverd: a server that holds the accounts' keys and misbehaves on purpose, for
// the end-to-end cases. It answers through the reference server's exchange, and then, as its
// play says, sends replies out of turn that open with the account's key, or texts full of
// control characters. One connection at a time, on one thread; its first line on standard
// output is "listening ADDR:PORT", as authserverd's.
//
//   hostile-authserverd --accounts FILE [--listen ADDR:PORT] --play PLAY
//
//   verdict-for-308    the first request 308 gets a reply 311 "verified" instead of its reply
//                      309; every later 308 (the client's resend) a refusal in turn
//   questions-for-310  request 310 gets a reply 309 (a refusal) instead of its verdict, and
//                      nothing else
//   second-309         reply 309 in turn, at once followed by a second one (a refusal)
//   second-311         reply 311 in turn (a refusal), at once followed by a second one
//                      ("verified")
//   control-texts      the exchange in turn, with control characters and line breaks in the
//                      questions and in the refusal of the answers
#include <stdio.h>

#include <exception>
#include <string>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "server/accounts/Accounts.h"
#include "server/codec/Crypto.h"
#include "server/codec/Reply.h"
#include "server/codec/Request.h"
#include "server/exchange/Exchange.h"
#include "server/exchange/SealReply.h"
#include "server/net/Server.h"
#include "server/store/MemoryStore.h"

using namespace authsrv;

namespace {

using Bytes = std::vector<uint8_t>;

enum class Play { VerdictFor308, QuestionsFor310, Second309, Second311, ControlTexts };

bool ParsePlay(const std::string& name, Play& play) {
  const struct {
    const char* name;
    Play play;
  } plays[] = {{"verdict-for-308", Play::VerdictFor308},
               {"questions-for-310", Play::QuestionsFor310},
               {"second-309", Play::Second309},
               {"second-311", Play::Second311},
               {"control-texts", Play::ControlTexts}};
  for (const auto& p : plays)
    if (name == p.name) {
      play = p.play;
      return true;
    }
  return false;
}

// A text that would end a line, start a forged one and steer a terminal, if shown raw.
const char kControls[] = "\x1b[2J\x1b]0;owned\x07\r\nFORGED line\x1b[0m";

// Every account asks its questions and refuses its answers with kControls in the texts.
void PutControlsIntoTexts(AccountTable& accounts) {
  for (auto& entry : accounts) {
    Account& a = entry.second;
    a.strRefuseMessage = "refused" + std::string(kControls);
    for (SecurityItem& item : a.Items)
      for (AskedQuestion& q : item.Questions) q.strQuestion += kControls;
  }
}

Bytes Verdict(const Account& a, const RequestFrame& frame, bool bVerified) {
  ReplyHead head;
  head.ushCommand = kCmdVerifyResult;
  head.dwUin = a.dwUin;
  head.dwTimestamp = SystemClock().WallSeconds();
  head.ulResult = bVerified ? kResultVerified : a.ulRefuseResult;
  return SealReply(a, frame,
                   EncodeVerifyResultBody(head, bVerified ? a.SppKey : Bytes(),
                                          bVerified ? "forged verdict" : a.strRefuseMessage));
}

Bytes Refusal309(const Account& a, const RequestFrame& frame) {
  ReplyHead head;
  head.ushCommand = kCmdVerifyInfo;
  head.dwUin = a.dwUin;
  head.dwTimestamp = SystemClock().WallSeconds();
  head.ulResult = a.ulRefuseResult;
  return SealReply(a, frame, EncodeVerifyInfoBody(head, "forged refusal", {}));
}

class HostileServer {
 public:
  HostileServer(Play play, const AccountTable& accounts)
      : m_play(play),
        m_accounts(accounts),
        m_store(AccountLimits(), m_clock),
        m_exchange(accounts, m_faults, m_store, m_clock) {
    // The in-turn verdicts these plays end in are refusals, so a forged "verified" shows.
    std::string error;
    FaultRule rule;
    if (m_play == Play::VerdictFor308 && ParseFaultRule("refuse@308", rule, error)) m_faults.Add(rule, error);
    if ((m_play == Play::Second311 || m_play == Play::ControlTexts) &&
        ParseFaultRule("refuse@310", rule, error))
      m_faults.Add(rule, error);
  }

  // What goes back for one request: nothing (close) or one or more reply packets.
  std::vector<Bytes> Answer(const Bytes& packet) {
    RequestFrame frame;
    std::string error;
    const bool bFramed = ParseRequestFrame(packet, frame, error);
    auto it = bFramed ? m_accounts.find(frame.dwUin) : m_accounts.end();
    Outcome out = m_exchange.Handle(packet);
    for (const std::string& line : out.lstLog) Say(line);
    if (out.bClose || it == m_accounts.end()) return {};
    const Account& a = it->second;
    const bool b308 = out.ushCommand == kCmdVerify;
    switch (m_play) {
      case Play::VerdictFor308:
        if (b308 && m_n308++ == 0) return Forged({}, Verdict(a, frame, true), "311 for 308");
        break;
      case Play::QuestionsFor310:
        if (!b308) return Forged({}, Refusal309(a, frame), "309 for 310");
        break;
      case Play::Second309:
        if (b308) return Forged({out.Reply}, Refusal309(a, frame), "second 309");
        break;
      case Play::Second311:
        if (!b308) return Forged({out.Reply}, Verdict(a, frame, true), "second 311");
        break;
      case Play::ControlTexts:
        break;
    }
    return {out.Reply};
  }

  static void Say(const std::string& line) {
    printf("%s\n", line.c_str());
    fflush(stdout);
  }

 private:
  // The replies in turn, if any, then the forged one.
  static std::vector<Bytes> Forged(std::vector<Bytes> replies, Bytes forged, const char* what) {
    Say(std::string("out of turn: ") + what);
    replies.push_back(std::move(forged));
    return replies;
  }

  Play m_play;
  const AccountTable& m_accounts;
  FaultPlan m_faults;
  SystemClock m_clock;
  MemoryStore m_store;
  Exchange m_exchange;
  int m_n308 = 0;
};

// Serves one connection until the client closes it, or the exchange does.
void Serve(asio::ip::tcp::socket& socket, HostileServer& server) {
  for (;;) {
    uint8_t head[2];
    std::error_code ec;
    asio::read(socket, asio::buffer(head), ec);
    if (ec) return;
    Bytes packet(size_t(head[0]) << 8 | head[1]);
    if (packet.size() < 2) return;
    packet[0] = head[0];
    packet[1] = head[1];
    asio::read(socket, asio::buffer(packet.data() + 2, packet.size() - 2), ec);
    if (ec) return;
    const std::vector<Bytes> replies = server.Answer(packet);
    if (replies.empty()) return;
    Bytes all;
    for (const Bytes& reply : replies) all.insert(all.end(), reply.begin(), reply.end());
    asio::write(socket, asio::buffer(all), ec);  // in one write: the client reads them together
    if (ec) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string strListen = "127.0.0.1:0", strAccounts, strPlay, error;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--listen") strListen = argv[i + 1];
    else if (arg == "--accounts") strAccounts = argv[i + 1];
    else if (arg == "--play") strPlay = argv[i + 1];
  }
  Play play;
  if (!ParsePlay(strPlay, play) || strAccounts.empty()) {
    fprintf(stderr, "usage: hostile-authserverd --accounts FILE [--listen ADDR:PORT] --play PLAY\n");
    return 64;
  }
  AccountTable accounts;
  asio::ip::tcp::endpoint endpoint;
  if (!LoadAccounts(strAccounts, accounts, error) || !ParseEndpoint(strListen, endpoint, error) ||
      !InitCrypto()) {
    fprintf(stderr, "hostile-authserverd: %s\n",
            error.empty() ? "the system's cryptography cannot be used" : error.c_str());
    return 1;
  }
  if (play == Play::ControlTexts) PutControlsIntoTexts(accounts);

  try {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, endpoint);
    HostileServer::Say("listening " + FormatEndpoint(acceptor.local_endpoint()));
    HostileServer server(play, accounts);
    for (;;) {
      asio::ip::tcp::socket socket(io);
      std::error_code ec;
      acceptor.accept(socket, ec);
      if (!ec) Serve(socket, server);
    }
  } catch (const std::exception& e) {  // an address that cannot be bound, out of memory
    fprintf(stderr, "hostile-authserverd: %s\n", e.what());
    return 1;
  }
}
