// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "cli/commands.h"
#include "cli/device_options.h"
#include "cli/output.h"

namespace orlim::cli {

namespace {

/** Opens device `index` and runs its self-test: "passed", or "failed: why". */
std::string testDevice(std::size_t index, std::shared_ptr<device::Device>* opened, double* keysPerSecond) {
    device::CheckedDevice checked = device::openChecked(index);
    // A null device is the sign of failure; the speed and the caller's pointer are then left
    // untouched.
    if (!checked.device) return "failed: " + checked.failure;
    if (keysPerSecond) *keysPerSecond = checked.keysPerSecond;
    // Moved out only for a caller that wants to keep the device. Without `opened`, the reference
    // held here is dropped on return.
    if (opened) *opened = std::move(checked.device);
    return "passed";
}

}  // namespace

// The whole spec is checked before the first device is opened, so a mistake in its last item costs
// no self-test. `out` is filled as devices pass and may be partly filled when a later one fails,
// so it is meaningful only with -1.
int openSearchDevices(std::string_view spec, SearchDevices& out) {
    std::vector<device::DeviceInfo> infos;
    try {
        infos = device::listDevices();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orlim-cli search: cannot list the OpenCL devices: %s\n", e.what());
        return 3;
    }
    // A set opens each device once and in ascending order: "2,0,2" gives 0, then 2.
    std::set<std::size_t> wanted;
    if (spec == "all") {
        for (std::size_t i = 0; i < infos.size(); ++i) wanted.insert(i);
    } else {
        std::size_t from = 0;
        // The <= lets the empty item after a trailing comma be seen and refused. "0,2" has length
        // 3: items start at 0 and 2, and from = 4 ends the loop. "0," has length 2, and from = 2
        // yields an empty item.
        while (from <= spec.size()) {
            // With no comma left, find gives npos, and substr cuts the huge count down to the rest
            // of the spec.
            const std::string_view item = spec.substr(from, spec.find(',', from) - from);
            std::size_t n = 0;
            // Four digits at most keep an accepted n at 9999 or below, so the arithmetic cannot
            // overflow for it. For other items n may be nonsense, but `ok` is tested before n is
            // used.
            bool ok = !item.empty() && item.size() <= 4;
            for (const char c : item) {
                ok &= c >= '0' && c <= '9';
                n = n * 10 + static_cast<std::size_t>(c - '0');
            }
            if (!ok) {
                std::fprintf(stderr, "orlim-cli search: --device takes device numbers separated by commas, or all; "
                                     "see 'orlim-cli devices'\n");
                return kBadInput;
            }
            if (n >= infos.size()) {
                std::fprintf(stderr, "orlim-cli search: there is no device %zu (%zu found); see 'orlim-cli devices'\n",
                             n, infos.size());
                return kBadInput;
            }
            wanted.insert(n);
            from += item.size() + 1;
        }
    }
    // Only "all" can get here with nothing, since a list either adds a number or has already
    // returned.
    if (wanted.empty()) {
        std::fprintf(stderr, "orlim-cli search: --device all found no OpenCL device\n");
        return kBadInput;
    }
    for (const std::size_t i : wanted) {
        std::shared_ptr<device::Device> d;
        double speed = 0;
        const std::string outcome = testDevice(i, &d, &speed);
        if (!d) {
            // A device that computes wrong keys is never used; the search that asked for it
            // does not start without it, which would quietly be another search.
            std::fprintf(stderr, "orlim-cli search: device %zu (%s) cannot be used: its self-test %s; no search was "
                                 "started\n",
                         i, infos[i].name.c_str(), outcome.c_str());
            return kBadInput;
        }
        out.devices.push_back(std::move(d));
        out.keysPerSecond += speed;
    }
    return -1;
}

// Takes no arguments but the help flags, so the first one met decides the outcome and the loop
// never reaches a second.
int runDevices(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: orlim-cli devices\n"
                        "Lists every OpenCL device, numbered from 0 as 'search --device' takes them, with\n"
                        "its self-test: a few thousand fresh keys computed on the device and compared with\n"
                        "libsecp256k1. A device that fails it is never used.\n");
            return std::fflush(stdout) == 0 ? 0 : reportOutputFailure("devices", errno);
        }
        std::fprintf(stderr, "orlim-cli devices: unknown argument '%s'; try --help\n", printable(argv[i]).c_str());
        return kBadInput;
    }
    std::vector<device::DeviceInfo> infos;
    try {
        infos = device::listDevices();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orlim-cli devices: cannot list the OpenCL devices: %s\n", e.what());
        return 3;
    }
    if (infos.empty()) std::printf("No OpenCL device found.\n");
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const device::DeviceInfo& d = infos[i];
        std::printf("%zu: %s (%s; platform %s), %u compute units, %.1f GiB, %s\n", i, d.name.c_str(),
                    d.vendor.c_str(), d.platform.c_str(), d.computeUnits,
                    static_cast<double>(d.globalMemory) / (1024.0 * 1024.0 * 1024.0), d.version.c_str());
        // Flushed before the self-test runs, so the device's name is already visible while its
        // test is under way.
        std::fflush(stdout);
        // The null pointers ask for the verdict alone. A failed test shows in this text and does
        // not change the exit status.
        std::printf("   self-test: %s\n", testDevice(i, nullptr, nullptr).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : reportOutputFailure("devices", errno);
}

}  // namespace orlim::cli
