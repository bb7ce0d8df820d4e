/*
 * Derives the tick and performance counters from one monotonic nanosecond clock, and sleeps with
 * nanosleep.
 */
#include "rtl/timing.h"

#include <cerrno>
#include <ctime>

namespace {

Int64 MonotonicNanoseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Int64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

UInt64 GetTickCount64() { return static_cast<UInt64>(MonotonicNanoseconds() / 1000000); }

Cardinal GetTickCount() { return static_cast<Cardinal>(GetTickCount64()); }

bool QueryPerformanceCounter(Int64& count) {
  count = MonotonicNanoseconds();
  return true;
}

bool QueryPerformanceFrequency(Int64& frequency) {
  frequency = 1000000000;
  return true;
}

void Sleep(Cardinal ms) {
  // 1500 ms becomes 1 s and 500000000 ns. nanosleep writes the time left back into ts, so after a
  // signal the loop sleeps only the remainder.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
