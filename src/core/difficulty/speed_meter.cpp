#include "core/difficulty/speed_meter.h"

#include <array>

#include "core/crypto/generators.h"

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

double estimatedKeysPerSecondPerWorker(Network network) {
    static std::array<double, 3> measured{};
    double& rate = measured[static_cast<std::size_t>(network)];
    if (rate == 0) {
        constexpr int kKeys = 200;
        const auto start = SpeedMeter::Clock::now();
        for (int i = 0; i < kKeys; ++i) (void)crypto::generate(network);
        const double seconds = std::chrono::duration<double>(SpeedMeter::Clock::now() - start).count();
        rate = seconds > 0 ? kKeys / seconds : 0;
    }
    return rate;
}

}  // namespace orlim
