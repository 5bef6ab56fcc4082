// SPDX-License-Identifier: MIT
// Workers that search on OpenCL devices beside the processor's.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/device/opencl_device.h"
#include "core/engine/key_producers.h"

namespace orlim::device {

/**
 * Failures of the devices' workers. The engine ends a worker that throws without a word, so a
 * device's worker records why here first, and whoever runs the search reads it.
 */
class DeviceFaults {
public:
    void add(std::string message);
    /** Every failure so far, oldest first. */
    [[nodiscard]] std::vector<std::string> all() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

/** A device opened and past its self-test, or why not. */
struct CheckedDevice {
    std::shared_ptr<Device> device;  // null when it is not to be used
    std::string failure;             // empty when it passed; otherwise why it is not used
    /** As calibrate() measured it on batches sized for a search. */
    double keysPerSecond = 0;
};

/** Opens device `index` of listDevices(), runs its self-test and sizes its batches; never throws. */
[[nodiscard]] CheckedDevice openChecked(std::size_t index);

/**
 * A factory whose first devices.size() producers each drive one of `devices` (one worker a
 * device: give the engine that many more workers than processor ones) and whose later ones come
 * from `cpu`. A device producer draws each batch's keys on its own thread from the operating
 * system in one call, lets the device compute their payloads and prefilter them (by the
 * prefix's payload ranges when the search has a prefix alone; otherwise every payload comes
 * back), derives the keys the device calls exceptional through libsecp256k1,
 * and applies the search's exact filter as the processor's producers do; the batch's keys are
 * overwritten afterwards. A device failure is added to `faults` and ends that worker. With
 * `addend` P the devices compute s·G + P and the results hold the partial keys s, as
 * splitKeyProducers' do: give `cpu` the same P.
 */
[[nodiscard]] VanityEngine::ProducerFactory withDevices(std::vector<std::shared_ptr<Device>> devices, Report report,
                                                        VanityEngine::ProducerFactory cpu,
                                                        std::shared_ptr<DeviceFaults> faults,
                                                        std::optional<crypto::UncompressedPoint> addend = {});

}  // namespace orlim::device
