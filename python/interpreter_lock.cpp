// Handing the interpreter lock between threads that call members in a loop.
//
// A thread that finds the interpreter lock taken goes to sleep at once, and the holder's letting
// go wakes it. On a virtual machine that wake-up can take longer than a whole member call: while
// the sleeper wakes, the holder has taken the lock back, and two reading threads end up no faster
// than one. A holder that came from a member call lets go in its next one, a few microseconds
// away, so a thread coming back from a call first waits for that awake, and claims the lock
// before taking it, so that two returning threads do not both go for it. The wait is bounded: a
// holder that stays in Python longer, or that ended without another call, costs one such wait,
// after which the thread goes for the lock and sleeps on it as before.
#include "interpreter_lock.h"

#include <atomic>
#include <chrono>

namespace velmo::python {

namespace {

// The thread that holds the lock, or is taking it, after a member call, until it lets go in its
// next one; nullptr when none is known. Only a claim among velmo's callers: the lock itself still
// decides who runs, so a wrong claim costs a wait, never a result.
std::atomic<PyThreadState*> holder { nullptr };

// Long enough for a loop body of Python between two member calls; short next to a sleep.
constexpr std::chrono::microseconds longest_wait { 50 };

void pause_briefly()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void claim(PyThreadState* self)
{
#ifdef Py_GIL_DISABLED
    // An interpreter built without the lock runs threads' Python side by side: nothing to wait for.
    (void)self;
#else
    PyThreadState* seen = nullptr;
    // Already this thread's when an event's handler called a member inside one of its calls.
    if (holder.compare_exchange_strong(seen, self, std::memory_order_acquire, std::memory_order_relaxed) || seen == self)
        return;
    const auto until = std::chrono::steady_clock::now() + longest_wait;
    do {
        for (int i = 0; i < 32; ++i) {
            pause_briefly();
            seen = nullptr;
            if (holder.load(std::memory_order_relaxed) == nullptr
                && holder.compare_exchange_weak(seen, self, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
    } while (std::chrono::steady_clock::now() < until);
    // The holder stayed in Python, or has ended: this thread takes its place once it has the lock.
#endif
}

}  // namespace

WithoutInterpreterLock::WithoutInterpreterLock() : saved_(PyEval_SaveThread())
{
    // Given up only after letting go, so that a waiter never goes for a lock still being released
    // (it would sleep, which is what it waits to avoid); and only if still this thread's.
    PyThreadState* self = saved_;
    holder.compare_exchange_strong(self, nullptr, std::memory_order_release, std::memory_order_relaxed);
}

WithoutInterpreterLock::~WithoutInterpreterLock()
{
    claim(saved_);
    PyEval_RestoreThread(saved_);
    holder.store(saved_, std::memory_order_relaxed);
}

}  // namespace velmo::python
