#include "server/net/Log.h"

#include <stdio.h>
#include <time.h>

#include <chrono>

#include "platform/CalendarTime.h"

namespace authsrv {

Log::Batch::Batch(Log& log) : m_log(log) {
  MutexLock hold(m_log.m_mutex);
  ++m_log.m_nBatches;
}

Log::Batch::~Batch() {
  MutexLock hold(m_log.m_mutex);
  if (--m_log.m_nBatches == 0) m_log.Drain();
}

Log Log::ToStdout() {
  return Log([](const std::string& lines) {
    fwrite(lines.data(), 1, lines.size(), stdout);
    fflush(stdout);
  });
}

void Log::Raw(const std::string& text) {
  MutexLock hold(m_mutex);
  Hold(text);
}

void Log::Line(const std::string& text) {
  MutexLock hold(m_mutex);
  AppendStamp();
  Hold(text);
}

void Log::Hold(const std::string& text) {
  m_strHeld += text;
  m_strHeld += '\n';
  if (m_nBatches == 0) Drain();
}

void Log::AppendStamp() {
  const auto now = std::chrono::system_clock::now();
  const time_t t = std::chrono::system_clock::to_time_t(now);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  if (t != m_tClock) {
    const struct tm local = MosriLocalTime(t);
    snprintf(m_szClock, sizeof m_szClock, "%02d:%02d:%02d.", local.tm_hour, local.tm_min, local.tm_sec);
    m_tClock = t;
  }
  const char millis[] = {char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10), ' '};
  m_strHeld += m_szClock;
  m_strHeld.append(millis, sizeof millis);
}

void Log::Flush() {
  MutexLock hold(m_mutex);
  Drain();
}

void Log::Drain() {
  if (m_strHeld.empty()) return;
  m_sink(m_strHeld);
  m_strHeld.clear();
}

}  // namespace authsrv
