// SPDX-License-Identifier: MIT
#include "core/device/device_producer.h"

#include <array>
#include <atomic>
#include <optional>

#include "core/crypto/generators.h"
#include "core/crypto/secure_memory.h"
#include "core/crypto/split_key.h"
#include "core/device/payload_ranges.h"
#include "core/state/match_filter.h"

namespace orlim::device {

// Supplies a search engine's workers with keys computed on OpenCL devices, while a CPU factory
// serves the remaining workers. withDevices() gives each of its first calls a DeviceProducer,
// whose next() uses up one key per call and refills when a batch is spent. A refill keeps one
// batch queued behind the one being computed, collects the older, checks its candidates on the
// host and stores the hits for later calls. Failures enter the mutex-guarded DeviceFaults before
// they are rethrown. openChecked() tests a device first and then measures and sizes it.
void DeviceFaults::add(std::string message) {
    const std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
}

std::vector<std::string> DeviceFaults::all() const {
    const std::lock_guard lock(mutex_);
    return messages_;
}

namespace {

using Keys = std::vector<fastmul::Scalar, crypto::SecureAllocator<fastmul::Scalar>>;

class DeviceProducer {
public:
    DeviceProducer(std::shared_ptr<Device> device, const VanityConfig& config, Report report,
                   const std::optional<crypto::UncompressedPoint>& addend, std::shared_ptr<DeviceFaults> faults)
        : device_(std::move(device)), faults_(std::move(faults)), network_(config.network()), addend_(addend) {
        // The host buffers take the batch size once, here, and submit() rejects any other size:
        // calibrate the device before building a producer on it.
        for (Keys& k : keys_) k.resize(device_->batchKeys());
        std::optional<std::vector<PayloadRange>> ranges;
        if (report == Report::matches) {
            filter_ = MatchFilter::shared(config);
            const ConfigPatterns& patterns = filter_->patterns();
            // A suffix or contains pattern leaves `ranges` unset, so the device gets no ranges and
            // returns every key for the host to filter.
            if (patterns.suffix.empty() && patterns.contains.empty())
                ranges = prefixPayloadRanges(network_, patterns.prefix);
        }
        guarded([&] {
            device_->setAddend(addend_ ? &*addend_ : nullptr);
            device_->setFilter(networkInfo(network_).addressHash, ranges ? *ranges : std::vector<PayloadRange>{});
        });
    }

    ~DeviceProducer() {
        // The batch still under way reads keys from here: it ends before they go.
        device_->drain();
        for (Keys& k : keys_) wipeKeys(k);
    }
    DeviceProducer(const DeviceProducer&) = delete;
    DeviceProducer& operator=(const DeviceProducer&) = delete;

    bool next(GeneratorResult& out) {
        // One call stands for one key tried. A batch of 4096 keys with 2 hits answers true twice
        // and false 4094 times before the next refill.
        if (keysLeft_ == 0) guarded([this] { refill(); });
        --keysLeft_;
        if (nextReport_ == ready_.size()) return false;
        out = ready_[nextReport_++];
        return true;
    }

private:
    /** Runs `f`; a failure is recorded, naming the device, before it ends the worker. */
    template <class F>
    void guarded(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            faults_->add("device " + std::to_string(device_->index()) + " (" + device_->info().name + "): " + e.what());
            throw;
        }
    }

    void refill() {
        // Two batches in turn: the next is drawn and queued while the device computes this one,
        // whose results the host then looks at while the device computes the next.
        if (!started_) {
            drawKeys(keys_[current_]);
            device_->submit(current_, keys_[current_]);
            started_ = true;
        }
        const std::size_t now = current_, after = 1 - current_;
        // These keys may be overwritten: their slot was never submitted or was collected by the
        // previous refill, so no pending write still reads them.
        drawKeys(keys_[after]);
        device_->submit(after, keys_[after]);
        current_ = after;
        Keys& keys = keys_[now];
        // Wipes the collected batch on every way out, also when collect() or a derivation throws.
        struct WipeOnExit {
            Keys& keys;
            ~WipeOnExit() { wipeKeys(keys); }
        } wipeKeys{keys};
        device_->collect(now, candidates_);
        ready_.clear();
        nextReport_ = 0;
        for (const Candidate& c : candidates_) {
            const fastmul::Scalar& key = keys[c.index];
            Payload payload = c.payload;
            // The device's payload is not used for such a key; the host derives the point itself.
            if (c.exceptional) {
                // s·G meeting −P leaves no address at all: that key is simply not one.
                const auto point = addend_ ? crypto::tweakedPublicKey(*addend_, key) : crypto::publicKey(key);
                if (!point) continue;
                payload = crypto::addressPayload(network_, *point);
            }
            // Device ranges only thin out the candidates, so the exact filter still decides.
            // Without a filter every key with an address is reported.
            if (!filter_ || filter_->matchesPayload(payload)) ready_.emplace_back(payload, key, network_);
        }
        keysLeft_ = keys.size();
    }

    std::shared_ptr<Device> device_;
    std::shared_ptr<DeviceFaults> faults_;
    Network network_;
    std::optional<crypto::UncompressedPoint> addend_;  // a split-key search's P
    std::shared_ptr<const MatchFilter> filter_;  // reporting matches only: the search's own filter
    static_assert(Device::kSlots >= 2);
    std::array<Keys, 2> keys_;  // the batch being computed and the one queued after it
    std::size_t current_ = 0;    // the batch to collect next
    bool started_ = false;
    std::vector<Candidate> candidates_;
    ResultVector ready_;
    std::size_t nextReport_ = 0;
    std::size_t keysLeft_ = 0;
};

}  // namespace

CheckedDevice openChecked(std::size_t index) {
    CheckedDevice out;
    try {
        auto d = std::make_shared<Device>(index);
        out.failure = d->selfTest();
        if (!out.failure.empty()) return out;
        out.keysPerSecond = d->calibrate();
        // Set last, so a failed self-test or a throwing calibration leaves the device null.
        out.device = std::move(d);
    } catch (const std::exception& e) {
        out.failure = e.what();
    }
    return out;
}

VanityEngine::ProducerFactory withDevices(std::vector<std::shared_ptr<Device>> devices, Report report,
                                          VanityEngine::ProducerFactory cpu, std::shared_ptr<DeviceFaults> faults,
                                          std::optional<crypto::UncompressedPoint> addend) {
    // Shared by all copies of the factory. With 2 devices, calls 0 and 1 get a device and every
    // later call goes to `cpu`; the count never restarts.
    auto made = std::make_shared<std::atomic<std::size_t>>(0);
    return [devices = std::move(devices), report, cpu = std::move(cpu), faults = std::move(faults), made,
            addend](const VanityConfig& config) -> VanityEngine::Producer {
        const std::size_t i = made->fetch_add(1);
        if (i >= devices.size()) return cpu(config);
        // The producer cannot be copied, so copies of the returned lambda share it, and the last
        // one to go drains the device.
        auto producer = std::make_shared<DeviceProducer>(devices[i], config, report, addend, faults);
        return [producer](GeneratorResult& out) { return producer->next(out); };
    };
}

}  // namespace orlim::device
