#include "server/Options.h"

namespace authsrv {

const char kServerUsage[] =
    "Usage: authserverd --accounts FILE [--listen ADDR:PORT] [--fault=RULE ...]\n"
    "\n"
    "Reference authentication server: answers request 308 with the security items an account\n"
    "must pass (reply 309) and request 310 with the verdict and signature key (reply 311).\n"
    "Its first line on standard output is \"listening ADDR:PORT\"; then one line per event.\n"
    "\n"
    "  --accounts FILE     accounts file (see docs/server.md; samples/accounts.ini)\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8601); port 0 takes a free port\n"
    "  --fault=RULE        spoil replies on purpose, RULE = MODE[:ARG]@CMD[xCOUNT]:\n"
    "                        never        read the request, never answer\n"
    "                        late:MS      answer MS milliseconds late\n"
    "                        close:N      send the first N bytes of the reply, then close\n"
    "                        garbage      send a frame of the reply's length full of noise\n"
    "                        tamper       send the reply with a changed tag (will not decipher)\n"
    "                        refuse       refuse (reply 309 or 311 with the refusal)\n"
    "                        split[:MS]   send the reply one byte at a time, MS apart (default 1)\n"
    "                      CMD is 308 or 310, the request whose reply is spoiled; xCOUNT spoils\n"
    "                      only the first COUNT such requests (default: all). One fault per\n"
    "                      command, e.g. --fault=never@308x1 --fault=tamper@310\n"
    "  --help              this text\n"
    "\n"
    "Stops on SIGINT or SIGTERM. Exit codes: 0 stopped, 1 cannot start, 64 bad usage.\n";

bool ParseServerOptions(int argc, const char* const* argv, ServerOptions& o, std::string& error) {
  bool bSeenFault308 = false, bSeenFault310 = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    if (arg == "--help" || arg == "-h") {
      o.bHelp = true;
      return true;
    }
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (arg == "--listen" || arg == "--accounts" || arg == "--fault") {
      if (i + 1 >= argc) { error = "missing value after " + arg; return false; }
      value = argv[++i];
    }
    if (arg == "--listen") {
      o.strListen = value;
    } else if (arg == "--accounts") {
      o.strAccounts = value;
    } else if (arg == "--fault") {
      FaultRule rule;
      if (!ParseFaultRule(value, rule, error)) return false;
      bool& seen = rule.ushCommand == 308 ? bSeenFault308 : bSeenFault310;
      if (seen) { error = "only one --fault per command (" + std::to_string(rule.ushCommand) + ")"; return false; }
      seen = true;
      o.lstFaults.push_back(rule);
    } else {
      error = std::string("unknown argument ") + argv[i];
      return false;
    }
  }
  if (o.strAccounts.empty()) { error = "--accounts FILE is required"; return false; }
  return true;
}

}  // namespace authsrv
