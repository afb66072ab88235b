// What the game's own threads share: they start with every signal blocked, and wait for
// deadlines on the monotonic clock, which no change of the time of day moves.
#pragma once

#include <pthread.h>

#include <ctime>

// pthread_create with every signal blocked from the new thread's first instruction, so all go
// to the main thread as from the library's; the caller's mask stays. False where none was made.
bool StartThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                 void* argument);

// The monotonic clock ns nanoseconds from now.
timespec MonotonicAfter(long long ns);
// t moved on by ns nanoseconds, ns >= 0.
void Advance(timespec& t, long long ns);
bool Before(const timespec& a, const timespec& b);
