// SPDX-License-Identifier: MIT
// Searches on OpenCL devices: d·G, the address payload and the prefilter run on the device for
// keys that the host drew from the operating system; only candidates come back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/crypto/generators.h"
#include "core/fastmul/fixed_base.h"
#include "core/models/network.h"

namespace orlim::device {

/** What `orlim-cli devices` shows of a device. */
struct DeviceInfo {
    std::string platform;
    std::string name;
    std::string vendor;
    std::string version;  // CL_DEVICE_VERSION, "OpenCL 1.2 …"
    unsigned computeUnits = 0;
    std::uint64_t globalMemory = 0;  // bytes
};

/** An OpenCL call failed, the kernel did not build (the message holds the compiler's log), or a device answered nonsense. */
class DeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/**
 * Every device of every platform the ICD loader knows, platforms in its order and each
 * platform's devices in theirs: the numbers `--device` takes are the positions here. Empty
 * when there is no platform at all.
 */
[[nodiscard]] std::vector<DeviceInfo> listDevices();

/**
 * Fills `keys` with fresh private keys from the operating system: one system call for all of
 * them, and a value outside 1 … n−1 drawn again alone.
 */
void drawKeys(std::span<fastmul::Scalar> keys);
/** Overwrites `keys` where the compiler cannot drop it. */
void wipeKeys(std::span<fastmul::Scalar> keys) noexcept;

using Payload = std::array<std::uint8_t, 20>;

/** Payloads lo … hi, both included, compared as 20-byte big-endian numbers. */
struct PayloadRange {
    Payload lo, hi;
};

/** A key of the batch that the host must look at. */
struct Candidate {
    std::uint32_t index = 0;  // into the batch's keys
    /**
     * One of the key's window additions met a doubling or a point at infinity, which the
     * device's affine formula cannot take: its payload is garbage and the host derives the key
     * through libsecp256k1. Random keys practically never do.
     */
    bool exceptional = false;
    Payload payload{};
};

/**
 * One device, opened for searching: its context and queue, the kernel program compiled for it,
 * the table of multiples of G uploaded once. Used by one thread at a time.
 */
class Device {
public:
    /**
     * Opens device `index` of listDevices(). Throws DeviceError when there is no such device,
     * an OpenCL call fails, or the kernel does not build: then the message has the compiler's
     * log. Takes seconds (the compiler, and the table of G made by the processor's kernels on
     * first use); fastmul::KernelCheckFailed when no processor kernel builds a correct table.
     */
    explicit Device(std::size_t index);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    [[nodiscard]] const DeviceInfo& info() const noexcept;
    /** The device's number in listDevices(). */
    [[nodiscard]] std::size_t index() const noexcept;

    /** Keys in one batch: search() and submit() take exactly this many. */
    [[nodiscard]] std::size_t batchKeys() const noexcept;

    /**
     * Times batches of fresh keys and sizes the batch so that one takes about a tenth of a
     * second: long enough that the host's work per batch is small beside the device's, short
     * enough that a stop is answered promptly. Within what the device's memory allows. Returns
     * the keys a second of the last batch timed. Throws DeviceError as search() does.
     */
    double calibrate();

    /**
     * What the next batches compute and keep: `hash` makes the payload; a payload is a
     * candidate when it lies in one of `ranges` (sorted, disjoint), or always when `ranges` is
     * empty.
     */
    void setFilter(AddressHash hash, std::span<const PayloadRange> ranges);

    /**
     * From now on each payload is that of key·G + P, as a split-key search needs, or of key·G
     * again with nullptr. P must be a point on the curve (crypto::parsePublicKey made it). A
     * key whose sum meets ±P on the way comes back exceptional.
     */
    void setAddend(const crypto::UncompressedPoint* p);

    /**
     * Runs one batch: `keys` (valid, batchKeys() of them) go to the device, the candidates come
     * back into `out` in no particular order, and the key and scratch buffers on the device are
     * overwritten before this returns, also when it throws. Throws DeviceError for any failed
     * OpenCL call or an impossible answer.
     */
    void search(std::span<const fastmul::Scalar> keys, std::vector<Candidate>& out);

    /**
     * Batches that can be under way at once. While the device computes one, the host draws the
     * next and looks at what the one before returned: submit the next before collecting the
     * last, and the device never waits for the host.
     */
    static constexpr std::size_t kSlots = 2;
    /**
     * Starts a batch in `slot` (below kSlots, not under way) and returns at once. `keys` must
     * stay as they are until collect(slot) has returned, or drain() has.
     */
    void submit(std::size_t slot, std::span<const fastmul::Scalar> keys);
    /**
     * Waits for the batch of `slot` and puts its candidates into `out`; the slot's key buffer
     * on the device is overwritten next, after the batches already queued. Throws DeviceError
     * for any failed OpenCL call or an impossible answer.
     */
    void collect(std::size_t slot, std::vector<Candidate>& out);
    /**
     * Waits for every batch under way and overwrites the key and scratch buffers on the device.
     * Never throws: after a failure there is nothing more to do.
     */
    void drain() noexcept;

    /**
     * The start-up check: a few thousand fresh keys from the operating system and edge keys,
     * each computed on the device with every address hash, one of them with a point P added as
     * a split-key search adds it, and compared with libsecp256k1's point hashed by the libraries. Empty when every payload agrees; otherwise why not.
     */
    [[nodiscard]] std::string selfTest();

    /** One of the device's hashes over `count` messages of `length` bytes each, for tests. */
    enum class Hash : std::uint8_t { sha256, ripemd160, keccak256 };
    [[nodiscard]] std::vector<std::uint8_t> hashMessages(Hash hash, std::span<const std::uint8_t> messages,
                                                         std::size_t length);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orlim::device
