// What the game's own threads share: they start with every signal blocked,
// and wait for deadlines on the monotonic clock, which no change of the time
// of day moves.
#pragma once

#include <pthread.h>

#include <ctime>

// pthread_create with every signal blocked in the new thread from its first
// instruction, so that every signal goes to the main thread, as from the
// library's threads; the caller's own mask is left as it was. False where no
// thread could be made.
bool StartThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                 void* argument);

// The monotonic clock ns nanoseconds from now.
timespec MonotonicAfter(long long ns);
// t moved on by ns nanoseconds, ns >= 0.
void Advance(timespec& t, long long ns);
// Whether a comes before b.
bool Before(const timespec& a, const timespec& b);
