// SPDX-License-Identifier: MIT
// Keys per second: measured over the last few seconds of a search, or estimated before one.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>


namespace orlim {

/** A moving average of the running total over a time window. Main thread only. */
class SpeedMeter {
public:
    using Clock = std::chrono::steady_clock;
    explicit SpeedMeter(std::chrono::milliseconds window = std::chrono::seconds(5)) : window_(window) {}

    /** Notes the running total at `now`; a total below the last one starts a new run. */
    void sample(std::int64_t total, Clock::time_point now = Clock::now());
    void reset() { samples_.clear(); }
    /** Keys per second over the window; 0 until two samples at least 200 ms apart exist. */
    [[nodiscard]] double keysPerSecond() const;

private:
    struct Sample {
        Clock::time_point at;
        std::int64_t total;
    };
    std::chrono::milliseconds window_;
    std::deque<Sample> samples_;
};

}  // namespace orlim
