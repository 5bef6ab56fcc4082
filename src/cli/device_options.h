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
    double keysPerSecond = 0;  // all of them together, as measured when they were opened
};

/**
 * Opens the devices `spec` names ("0", "0,2", "all") and runs each one's self-test. Returns -1
 * and fills `out` when every one passes. Otherwise the exit status, after one line on stderr:
 * 2 for a spec naming no device and for a device that fails its self-test (with the reason; no
 * search starts without a device that was asked for), 3 when the devices cannot be listed.
 */
int openSearchDevices(std::string_view spec, SearchDevices& out);

}  // namespace orlim::cli
