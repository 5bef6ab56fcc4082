// SPDX-License-Identifier: MIT
// The device seams of orlim-cli as the tests build it a second time: while the file that
// ORLIM_TEST_DEVICE_FAILS names exists, every enqueue fails, as on a card that was lost; with
// ORLIM_TEST_DEVICE_WRONG_FOLD set, the kernel is built with one wrong constant.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <CL/cl.h>

#include "core/device/fault_seams.h"

namespace orlim::device::seam {

std::string extraBuildOptions() {
    return std::getenv("ORLIM_TEST_DEVICE_WRONG_FOLD") ? "-DORLIM_TEST_WRONG_FOLD" : "";
}

int enqueueResult(const char*) {
    static const char* const path = std::getenv("ORLIM_TEST_DEVICE_FAILS");
    return path && ::access(path, F_OK) == 0 ? CL_DEVICE_NOT_AVAILABLE : 0;
}

}  // namespace orlim::device::seam
