// SPDX-License-Identifier: MIT
// Defines the multiplier's seams for test binaries; see kernel_faults.h.
#include "kernel_faults.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/fastmul/fault_seams.h"

namespace orlim {

namespace {

constexpr std::size_t kSlots = fastmul::kKernels.size() + 1;

std::size_t slotOf(fastmul::Kernel kernel) { return static_cast<std::size_t>(kernel); }

std::array<std::atomic<unsigned>, kSlots> faults{};
std::array<std::atomic<std::uint64_t>, kSlots> batches{};

bool has(fastmul::Kernel kernel, test::KernelFault fault) {
    return (faults[slotOf(kernel)] & static_cast<unsigned>(fault)) != 0;
}

/** Reads ORLIM_TEST_KERNEL_FAULTS before main; a text it cannot read ends the process. */
[[maybe_unused]] const bool fromEnvironment = [] {
    const char* env = std::getenv("ORLIM_TEST_KERNEL_FAULTS");
    if (!env) return false;
    std::string_view rest = env;
    while (!rest.empty()) {
        const std::string_view item = rest.substr(0, rest.find(','));
        rest.remove_prefix(std::min(rest.size(), item.size() + 1));
        const auto colon = item.find(':');
        const auto kernel = fastmul::kernelNamed(item.substr(0, colon));
        const std::string_view what = colon == std::string_view::npos ? "" : item.substr(colon + 1);
        const auto fault = what == "table"     ? test::KernelFault::table
                           : what == "product" ? test::KernelFault::product
                           : what == "addend"  ? test::KernelFault::addend
                                               : test::KernelFault{};
        if (!kernel || *kernel == fastmul::Kernel::automatic || fault == test::KernelFault{}) {
            std::fprintf(stderr, "ORLIM_TEST_KERNEL_FAULTS: cannot read '%s'\n", std::string(item).c_str());
            std::_Exit(125);
        }
        test::makeKernelWrong(*kernel, fault);
    }
    return true;
}();

}  // namespace

namespace fastmul::seam {

void afterBatch(Kernel kernel, bool withAddend, std::span<Point65> out) {
    ++batches[slotOf(kernel)];
    if (!out.empty() && has(kernel, withAddend ? test::KernelFault::addend : test::KernelFault::product))
        out[out.size() / 2][64] ^= 1;
}

void afterTableBuild(Kernel kernel, std::span<std::uint64_t> points) {
    if (!has(kernel, test::KernelFault::table)) return;
    constexpr std::size_t kWindow = 3;
    for (std::size_t index = FixedBaseTable::kPointsPerWindow / 3; index < FixedBaseTable::kPointsPerWindow; ++index)
        points[(kWindow * FixedBaseTable::kPointsPerWindow + index) * 8 + 4] ^= 1;
}

}  // namespace fastmul::seam

namespace test {

void makeKernelWrong(fastmul::Kernel kernel, KernelFault fault) { faults[slotOf(kernel)] |= static_cast<unsigned>(fault); }

void clearKernelFaults() {
    for (auto& f : faults) f = 0;
}

std::uint64_t batchesBy(fastmul::Kernel kernel) { return batches[slotOf(kernel)]; }

}  // namespace test

}  // namespace orlim
