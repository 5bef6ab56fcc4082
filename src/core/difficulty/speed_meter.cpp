// SPDX-License-Identifier: MIT
#include "core/difficulty/speed_meter.h"


namespace orlim {

void SpeedMeter::sample(std::int64_t total, Clock::time_point now) {
    if (!samples_.empty() && total < samples_.back().total) samples_.clear();
    samples_.push_back({now, total});
    // Keep one sample older than the window, so the average always spans the whole window.
    while (samples_.size() > 2 && now - samples_[1].at > window_) samples_.pop_front();
}

double SpeedMeter::keysPerSecond() const {
    if (samples_.size() < 2) return 0;
    const auto& first = samples_.front();
    const auto& last = samples_.back();
    const double seconds = std::chrono::duration<double>(last.at - first.at).count();
    if (seconds < 0.2) return 0;
    return static_cast<double>(last.total - first.total) / seconds;
}

}  // namespace orlim
