// SPDX-License-Identifier: MIT
// The moving average of keys per second, with injected times.
#include <gtest/gtest.h>

#include "core/difficulty/speed_meter.h"

using namespace orlim;
using namespace std::chrono_literals;

TEST(SpeedMeterTest, AveragesOverTheWindowAndRestartsWithANewRun) {
    SpeedMeter m(5s);
    const auto t0 = SpeedMeter::Clock::time_point{} + 100s;
    EXPECT_EQ(m.keysPerSecond(), 0);
    m.sample(0, t0);
    m.sample(100, t0 + 100ms);
    EXPECT_EQ(m.keysPerSecond(), 0);  // too short to say
    m.sample(1000, t0 + 1s);
    EXPECT_DOUBLE_EQ(m.keysPerSecond(), 1000);
    // A slower spell: 10 s later only the last ~5 s count.
    for (int s = 2; s <= 10; ++s) m.sample(1000 + 100 * (s - 1), t0 + s * 1s);
    EXPECT_NEAR(m.keysPerSecond(), 100, 1e-9);
    m.sample(100, t0 + 11s);  // a new run: the old samples no longer apply
    EXPECT_EQ(m.keysPerSecond(), 0);
}
