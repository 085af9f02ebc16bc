// The state of the test factory, one per loaded library: the journal, the knobs, the live fakes,
// the sent packets and the log target. Like the framework's components, the fakes and the
// control are used from one thread; nothing here takes a lock.
#pragma once

#include <deque>
#include <vector>

#include "testfactory/Journal.h"
#include "testfactory/Knobs.h"
#include "testfactory/LiveComponents.h"
#include "testfactory/LogFileTarget.h"

namespace testfactory {

struct FactoryState {
  Journal Calls;
  Knobs Settings;
  std::deque<std::vector<unsigned char>> lstSentPackets;  // a deque: handed-out bytes stay put
  HMODULE hLastNotifiedModule = nullptr;
  LogFileTarget Log;
  // Last member: destroyed first, so the fakes it deletes find the rest still in place.
  LiveComponents Live;
};

FactoryState& State();

// Appends a journal line, formatted as by printf.
void Record(const char* lpszFormat, ...) __attribute__((format(printf, 1, 2)));

}  // namespace testfactory
