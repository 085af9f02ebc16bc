// The server's log: one line per happening, each written whole, so a test or script reading the
// output sees it at once. The lines of one event (one handler of the I/O thread) can be held in
// a batch and written together when it ends, in the order they came. Lines never carry a login
// key, key text, game signature, signature key or answer.
#pragma once

#include <time.h>

#include <functional>
#include <string>

#include "base/Mutex.h"

namespace authsrv {

class Log {
 public:
  using Sink = std::function<void(const std::string&)>;  // takes whole lines, each with its '\n'

  // Holds the lines that come while it lives, and hands them to the sink at once when the
  // last batch of the log ends.
  class Batch {
   public:
    explicit Batch(Log& log);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Log& m_log;
  };

  explicit Log(Sink sink) : m_sink(std::move(sink)) {}
  static Log ToStdout();

  // The line as given.
  void Raw(const std::string& text);
  // The line after the local time.
  void Line(const std::string& text);
  // Hands the lines the batches hold to the sink now (before a socket closes, say, so that
  // they come before what the peer sees next).
  void Flush();

 private:
  void Hold(const std::string& text) REQUIRES(m_mutex);
  void AppendStamp() REQUIRES(m_mutex);  // "HH:MM:SS.mmm " of the local time
  void Drain() REQUIRES(m_mutex);

  Mutex m_mutex;
  Sink m_sink;
  int m_nBatches GUARDED_BY(m_mutex) = 0;
  std::string m_strHeld GUARDED_BY(m_mutex);  // lines of the batches, not yet handed to the sink
  // "HH:MM:SS." of the second m_tClock: the local time is worked out once a second, not per line
  // (under load the stamp per line took 0.6% of the server's CPU, now 0.4% with its clock read).
  time_t m_tClock GUARDED_BY(m_mutex) = -1;
  char m_szClock[32] GUARDED_BY(m_mutex) = "";
};

}  // namespace authsrv
