#pragma once
// Lock rules the compiler checks: clang's thread-safety analysis (-Wthread-safety) reads these
// attributes; other compilers see nothing. A field marked TGUARDED_BY(m) is read or written
// only while m is held; a function marked TREQUIRES(m) is called with m held, TEXCLUDES(m)
// without it. The mutex must be a capability (C_TMutex), not a bare QMutex or std::mutex,
// whose headers carry no attributes.
#if defined(__clang__)
#define TTHREAD_ANNOTATION_(x) __attribute__((x))
#else
#define TTHREAD_ANNOTATION_(x)
#endif

// A class whose objects are locks; the text names the kind in the compiler's messages.
#define TCAPABILITY(x) TTHREAD_ANNOTATION_(capability(x))
// A class whose objects hold a lock from construction to destruction (a locker).
#define TSCOPED_CAPABILITY TTHREAD_ANNOTATION_(scoped_lockable)
// The field is read and written only with the lock held.
#define TGUARDED_BY(x) TTHREAD_ANNOTATION_(guarded_by(x))
// What the pointer points to is read and written only with the lock held.
#define TPT_GUARDED_BY(x) TTHREAD_ANNOTATION_(pt_guarded_by(x))
// The function is called with the lock(s) held, and returns with them held.
#define TREQUIRES(...) TTHREAD_ANNOTATION_(requires_capability(__VA_ARGS__))
// The function takes the lock(s) and returns with them held.
#define TACQUIRE(...) TTHREAD_ANNOTATION_(acquire_capability(__VA_ARGS__))
// The function releases the lock(s), held on entry.
#define TRELEASE(...) TTHREAD_ANNOTATION_(release_capability(__VA_ARGS__))
// The function takes the lock when it returns the value given first.
#define TTRY_ACQUIRE(...) TTHREAD_ANNOTATION_(try_acquire_capability(__VA_ARGS__))
// The function is called without the lock(s): it takes them itself.
#define TEXCLUDES(...) TTHREAD_ANNOTATION_(locks_excluded(__VA_ARGS__))
// The function checks at run time that the lock is held; the analysis takes it as held after.
#define TASSERT_CAPABILITY(x) TTHREAD_ANNOTATION_(assert_capability(x))
// The function returns a reference to the lock named.
#define TRETURN_CAPABILITY(x) TTHREAD_ANNOTATION_(lock_returned(x))
// The function is left out of the analysis; say beside it why the rule holds there.
#define TNO_THREAD_SAFETY_ANALYSIS TTHREAD_ANNOTATION_(no_thread_safety_analysis)
