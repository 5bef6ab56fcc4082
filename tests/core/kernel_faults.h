// SPDX-License-Identifier: MIT
// One kernel made wrong on purpose, in a test binary only, through the multiplier's seams
// (src/core/fastmul/fault_seams.h); and the batches each kernel computes, counted.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fastmul/fixed_base.h"

namespace orlim::test {

/** What a kernel gets wrong. */
enum class KernelFault : std::uint8_t {
    /** Its table: every point of one window from a third of the way on, as a slip in the build would. */
    table = 1,
    /** One d·G of each batch it computes: the lowest bit of Y. */
    product = 2,
    /** One P + d·G of each batch it computes with an addend: the lowest bit of Y. */
    addend = 4,
};

/**
 * From now on `kernel` gets `fault` wrong in this process, besides what it already got wrong.
 * A process can also start so: ORLIM_TEST_KERNEL_FAULTS="adx:product,portable:table".
 */
void makeKernelWrong(fastmul::Kernel kernel, KernelFault fault);

/** Every kernel right again. */
void clearKernelFaults();

/** Makes `kernel` wrong while it lives. */
class ScopedKernelFault {
public:
    ScopedKernelFault(fastmul::Kernel kernel, KernelFault fault) { makeKernelWrong(kernel, fault); }
    ~ScopedKernelFault() { clearKernelFaults(); }
    ScopedKernelFault(const ScopedKernelFault&) = delete;
    ScopedKernelFault& operator=(const ScopedKernelFault&) = delete;
};

/** Batches `kernel` has computed in this process so far, with or without an addend. */
[[nodiscard]] std::uint64_t batchesBy(fastmul::Kernel kernel);

/** The kernels this processor can run, fastest first. */
[[nodiscard]] inline std::vector<fastmul::Kernel> supportedKernels() {
    std::vector<fastmul::Kernel> out;
    for (fastmul::Kernel k : fastmul::kKernels)
        if (fastmul::kernelSupported(k)) out.push_back(k);
    return out;
}

}  // namespace orlim::test
