// SPDX-License-Identifier: MIT
// Preloaded into a program under test: its monotonic clock runs ORLIM_TEST_CLOCK_RATE times
// faster than real time from its first reading on, so a search of weeks ends in seconds and
// limits far beyond any timer's range can be tried.
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

namespace {
using ClockFn = int (*)(clockid_t, timespec*);

long long toNs(const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; }
}  // namespace

extern "C" int clock_gettime(clockid_t id, timespec* ts) {
    static const auto real = reinterpret_cast<ClockFn>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int r = real(id, ts);
    if (r != 0 || (id != CLOCK_MONOTONIC && id != CLOCK_MONOTONIC_COARSE && id != CLOCK_BOOTTIME)) return r;
    static const long long start = toNs(*ts);
    static const long long rate = [] {
        const char* text = std::getenv("ORLIM_TEST_CLOCK_RATE");
        return text ? std::atoll(text) : 1LL;
    }();
    const long long fake = start + (toNs(*ts) - start) * rate;
    ts->tv_sec = static_cast<time_t>(fake / 1'000'000'000LL);
    ts->tv_nsec = static_cast<long>(fake % 1'000'000'000LL);
    return 0;
}
