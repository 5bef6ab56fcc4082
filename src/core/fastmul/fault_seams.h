// SPDX-License-Identifier: MIT
// Seams through which a test makes one kernel wrong on purpose, to see that the start-up check
// refuses it. They are weak and only test binaries define them (tests/core/kernel_faults.cpp):
// in the programs they do not exist, and the multiplier and the table skip them.
#pragma once

#include <cstdint>
#include <span>

#include "core/fastmul/fixed_base.h"

namespace orlim::fastmul::seam {

/** Sees the points of each batch that `kernel` made: P + d·G when `withAddend`, d·G otherwise. */
[[gnu::weak]] void afterBatch(Kernel kernel, bool withAddend, std::span<Point65> out);

/** Sees a table `kernel` has just built: its points, eight limbs each (X, then Y). */
[[gnu::weak]] void afterTableBuild(Kernel kernel, std::span<std::uint64_t> points);

}  // namespace orlim::fastmul::seam
