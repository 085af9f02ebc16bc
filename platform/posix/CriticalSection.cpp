// Critical sections as recursive mutexes: the owning thread may enter again.
#include "platform/Win32.h"

extern "C" void InitializeCriticalSection(CRITICAL_SECTION* pSection) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // With the default type, a thread that already owns the section could block forever on entering
  // it again.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&pSection->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

extern "C" void DeleteCriticalSection(CRITICAL_SECTION* pSection) { pthread_mutex_destroy(&pSection->mutex); }

extern "C" void EnterCriticalSection(CRITICAL_SECTION* pSection) { pthread_mutex_lock(&pSection->mutex); }

extern "C" void LeaveCriticalSection(CRITICAL_SECTION* pSection) { pthread_mutex_unlock(&pSection->mutex); }
