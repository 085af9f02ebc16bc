#include "server/net/Log.h"

#include <stdio.h>
#include <time.h>

#include <chrono>

#include "platform/CalendarTime.h"

namespace authsrv {

Log::Batch::Batch(Log& log) : log(log) {
  std::lock_guard<std::mutex> hold(log.lock);
  ++log.nBatches;
}

Log::Batch::~Batch() {
  std::lock_guard<std::mutex> hold(log.lock);
  if (--log.nBatches == 0) log.Drain();
}

Log Log::ToStdout() {
  return Log([](const std::string& lines) {
    fwrite(lines.data(), 1, lines.size(), stdout);
    fflush(stdout);
  });
}

void Log::Raw(const std::string& text) {
  std::lock_guard<std::mutex> hold(lock);
  Hold(text);
}

void Log::Line(const std::string& text) {
  std::lock_guard<std::mutex> hold(lock);
  AppendStamp();
  Hold(text);
}

void Log::Hold(const std::string& text) {
  strHeld += text;
  strHeld += '\n';
  if (nBatches == 0) Drain();
}

void Log::AppendStamp() {
  const auto now = std::chrono::system_clock::now();
  const time_t t = std::chrono::system_clock::to_time_t(now);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  if (t != tClock) {
    const struct tm local = MosriLocalTime(t);
    snprintf(szClock, sizeof szClock, "%02d:%02d:%02d.", local.tm_hour, local.tm_min, local.tm_sec);
    tClock = t;
  }
  const char millis[] = {char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10), ' '};
  strHeld += szClock;
  strHeld.append(millis, sizeof millis);
}

void Log::Flush() {
  std::lock_guard<std::mutex> hold(lock);
  Drain();
}

void Log::Drain() {
  if (strHeld.empty()) return;
  sink(strHeld);
  strHeld.clear();
}

}  // namespace authsrv
