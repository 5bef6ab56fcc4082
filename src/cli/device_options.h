// SPDX-License-Identifier: MIT
// orlim-cli's OpenCL devices: `orlim-cli devices`, and the devices a search runs on.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/device/device_producer.h"

namespace orlim::cli {

/** The devices a search was given with --device, opened and past their self-test. */
struct SearchDevices {
    std::vector<std::shared_ptr<device::Device>> devices;
    std::shared_ptr<device::DeviceFaults> faults = std::make_shared<device::DeviceFaults>();
    double keysPerSecond = 0;  // all of them together, from their self-tests
};

/**
 * Opens the devices `spec` names ("0", "0,2", "all"), runs each one's self-test and keeps those
 * that pass; one line on stderr names each that does not. Returns -1 and fills `out` when one
 * passes at least; otherwise the exit status: 2 for a spec naming no device, 3 when none passes.
 */
int openSearchDevices(std::string_view spec, SearchDevices& out);

}  // namespace orlim::cli
