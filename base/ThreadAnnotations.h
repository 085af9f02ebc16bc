// Clang's thread-safety annotations: which lock guards a field, which a function needs held,
// takes or lets go. Clang checks them (-Wthread-safety, an error in the clang builds); other
// compilers see nothing. The checks are per function: a lock held by a caller is known only
// through REQUIRES.
#pragma once

#if defined(__clang__)
#define MOSRI_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define MOSRI_THREAD_ANNOTATION(x)
#endif

// A type whose objects are locks ("mutex").
#define CAPABILITY(x) MOSRI_THREAD_ANNOTATION(capability(x))
// A type whose objects hold a lock for their life (a lock guard).
#define SCOPED_CAPABILITY MOSRI_THREAD_ANNOTATION(scoped_lockable)
// The field is read and written only with the lock held.
#define GUARDED_BY(x) MOSRI_THREAD_ANNOTATION(guarded_by(x))
// What the pointer points to is read and written only with the lock held.
#define PT_GUARDED_BY(x) MOSRI_THREAD_ANNOTATION(pt_guarded_by(x))
// The caller holds the lock.
#define REQUIRES(...) MOSRI_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The caller does not hold the lock (the function takes it).
#define EXCLUDES(...) MOSRI_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function takes the lock and returns with it held.
#define ACQUIRE(...) MOSRI_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// The function lets go of a lock the caller held.
#define RELEASE(...) MOSRI_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The function returns this lock (a getter of a lock).
#define RETURN_CAPABILITY(x) MOSRI_THREAD_ANNOTATION(lock_returned(x))
// Left unchecked: the function implements a lock or a rule the analysis cannot follow.
#define NO_THREAD_SAFETY_ANALYSIS MOSRI_THREAD_ANNOTATION(no_thread_safety_analysis)
