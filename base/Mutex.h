// Mutex and MutexLock: std::mutex and std::lock_guard as clang's thread-safety analysis sees
// them (libstdc++'s carry no annotations), so that GUARDED_BY(m_mutex) is checked.
#pragma once

#include <mutex>

#include "base/ThreadAnnotations.h"

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { m_mutex.lock(); }
  void unlock() RELEASE() { m_mutex.unlock(); }
  // For a condition variable's wait, which lets go and takes again the lock it is given.
  std::mutex& Native() { return m_mutex; }

 private:
  std::mutex m_mutex;
};

// Holds the mutex for its scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~MutexLock() RELEASE() { m_mutex.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& m_mutex;
};
