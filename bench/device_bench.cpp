// SPDX-License-Identifier: MIT
// Keys per second of each OpenCL device on one batch after another (hash160 and Keccak, a
// prefix's ranges so that hardly anything comes back), and how many keys a second one host
// thread can draw from the operating system for them: the cap a device fed by one thread meets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/crypto/generators.h"
#include "core/device/device_producer.h"
#include "core/device/opencl_device.h"
#include "core/device/payload_ranges.h"
#include "core/pattern/pattern.h"
#include "core/state/match_filter.h"

namespace {

using namespace orlim;

std::vector<fastmul::Scalar> drawKeys(std::size_t n) {
    std::vector<fastmul::Scalar> keys(n);
    device::drawKeys(keys);
    return keys;
}

/**
 * A prefix that hardly any address has, in the network's own alphabet (a letter no hexadecimal
 * address can hold would leave the device no ranges to filter by, and send every key back).
 */
VanityConfig rarePrefix(Network network) {
    const char* text = network == Network::eth ? "ffffffff" : "zzzz";
    return VanityConfig(network, Pattern::prefixFromField(network, text), "", "", true, 1);
}

/** Device `index`, opened, checked and sized as for a search, once; null when it failed. */
std::shared_ptr<device::Device> opened(std::size_t index) {
    static std::vector<std::shared_ptr<device::Device>> devices(device::listDevices().size());
    if (!devices[index]) devices[index] = device::openChecked(index).device;
    return devices[index];
}

void deviceKeysPerSecond(benchmark::State& state, std::size_t index, Network network) {
    const auto device = opened(index);
    if (!device) {
        state.SkipWithError("the device failed its self-test");
        return;
    }
    device::Device& d = *device;
    const VanityConfig config = rarePrefix(network);
    const MatchFilter filter(config);
    const auto ranges = device::prefixPayloadRanges(network, filter.patterns().prefix);
    d.setFilter(networkInfo(network).addressHash, ranges ? *ranges : std::vector<device::PayloadRange>{});
    auto keys = drawKeys(d.batchKeys());
    std::vector<device::Candidate> out;
    d.search(keys, out);  // warm-up
    for (auto _ : state) d.search(keys, out);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * d.batchKeys()));
    state.SetLabel(d.info().name + ", " + std::to_string(d.batchKeys()) + " keys a batch");
}

/**
 * The whole way a search takes through a device: one host thread draws each batch, the device
 * computes it, the host looks at what comes back, as the device's worker does in a search.
 */
void producerKeysPerSecond(benchmark::State& state, std::size_t index, Network network) {
    const auto device = opened(index);
    if (!device) {
        state.SkipWithError("the device failed its self-test");
        return;
    }
    const std::size_t batch = device->batchKeys();
    const VanityConfig config = rarePrefix(network);
    auto faults = std::make_shared<device::DeviceFaults>();
    const auto produce = device::withDevices({device}, Report::matches, {}, faults)(config);
    GeneratorResult r;
    for (std::size_t i = 0; i < batch; ++i) (void)produce(r);  // warm-up
    for (auto _ : state)
        for (std::size_t i = 0; i < batch; ++i) benchmark::DoNotOptimize(produce(r));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
    state.SetLabel(device->info().name + ", " + std::to_string(batch) + " keys a batch");
}

void drawKeysPerSecond(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(drawKeys(n));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(drawKeysPerSecond)->Arg(256)->Arg(8192)->Arg(65536)->UseRealTime();

[[maybe_unused]] const bool registered = [] {
    const auto devices = device::listDevices();
    const struct {
        const char* name;
        void (*run)(benchmark::State&, std::size_t, Network);
    } kinds[] = {{"device", deviceKeysPerSecond}, {"search", producerKeysPerSecond}};
    for (const auto& kind : kinds)
        for (std::size_t i = 0; i < devices.size(); ++i)
            for (const Network n : {Network::btc, Network::eth})
                benchmark::RegisterBenchmark(
                    (kind.name + std::to_string(i) + "/" + std::string(networkInfo(n).code)).c_str(), kind.run, i, n)
                    ->UseRealTime()
                    ->MinTime(3);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
