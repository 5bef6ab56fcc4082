// SPDX-License-Identifier: MIT
// A test's body run in a process of its own, started afresh: it sees the start-up checks of
// the multiplier's kernels and the shared table as a new process does.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace orlim::test {

/**
 * Runs `body` in a new process (the test binary run again for this test alone); `body` returns
 * its failures, which are printed there and make that process exit with 1, as an assertion
 * that failed there does.
 */
inline void expectInFreshProcess(const std::function<std::string()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failures = body();
            std::fputs(failures.c_str(), stderr);
            std::_Exit(failures.empty() && !::testing::Test::HasFailure() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace orlim::test
