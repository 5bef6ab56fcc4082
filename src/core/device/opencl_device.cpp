// SPDX-License-Identifier: MIT
#include "core/device/opencl_device.h"

#include <CL/cl.h>
#include <CL/cl_ext.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <secp256k1.h>

#include "core/crypto/generators.h"
#include "core/crypto/secure_memory.h"
#include "core/crypto/secure_random.h"
#include "core/crypto/split_key.h"
#include "core/device/fault_seams.h"

extern const char kSearchKernelSource[];

namespace orlim::device {

namespace {

/** Owns one OpenCL object and releases it with its own call. */
template <class T, cl_int (*Release)(T)>
class Owned {
public:
    Owned() = default;
    explicit Owned(T handle) : handle_(handle) {}
    ~Owned() {
        if (handle_) Release(handle_);
    }
    Owned(Owned&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) {
            if (handle_) Release(handle_);
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    [[nodiscard]] T get() const noexcept { return handle_; }

private:
    T handle_ = nullptr;
};

using Context = Owned<cl_context, clReleaseContext>;
using Queue = Owned<cl_command_queue, clReleaseCommandQueue>;
using Program = Owned<cl_program, clReleaseProgram>;
using Kernel = Owned<cl_kernel, clReleaseKernel>;
using Buffer = Owned<cl_mem, clReleaseMemObject>;

void check(cl_int status, const char* call) {
    if (status != CL_SUCCESS)
        throw DeviceError(std::string(call) + " failed with OpenCL error " + std::to_string(status));
}

/** A batch's enqueue, which a test may fail on purpose. */
void checkEnqueue(cl_int status, const char* call) {
    if (status == CL_SUCCESS && seam::enqueueResult) status = seam::enqueueResult(call);
    check(status, call);
}

std::string deviceString(cl_device_id device, cl_device_info what) {
    std::size_t size = 0;
    check(clGetDeviceInfo(device, what, 0, nullptr, &size), "clGetDeviceInfo");
    std::string s(size, '\0');
    check(clGetDeviceInfo(device, what, size, s.data(), nullptr), "clGetDeviceInfo");
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string platformString(cl_platform_id platform, cl_platform_info what) {
    std::size_t size = 0;
    check(clGetPlatformInfo(platform, what, 0, nullptr, &size), "clGetPlatformInfo");
    std::string s(size, '\0');
    check(clGetPlatformInfo(platform, what, size, s.data(), nullptr), "clGetPlatformInfo");
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    return s;
}

struct Found {
    cl_platform_id platform;
    cl_device_id device;
    DeviceInfo info;
};

std::vector<Found> findDevices() {
    cl_uint platformCount = 0;
    const cl_int status = clGetPlatformIDs(0, nullptr, &platformCount);
    // The ICD loader says so when no platform is installed at all.
    if (status == CL_PLATFORM_NOT_FOUND_KHR || platformCount == 0) return {};
    check(status, "clGetPlatformIDs");
    std::vector<cl_platform_id> platforms(platformCount);
    check(clGetPlatformIDs(platformCount, platforms.data(), nullptr), "clGetPlatformIDs");
    std::vector<Found> found;
    for (cl_platform_id platform : platforms) {
        cl_uint deviceCount = 0;
        const cl_int s = clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &deviceCount);
        if (s == CL_DEVICE_NOT_FOUND || deviceCount == 0) continue;
        check(s, "clGetDeviceIDs");
        std::vector<cl_device_id> devices(deviceCount);
        check(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, deviceCount, devices.data(), nullptr), "clGetDeviceIDs");
        for (cl_device_id d : devices) {
            DeviceInfo info;
            info.platform = platformString(platform, CL_PLATFORM_NAME);
            info.name = deviceString(d, CL_DEVICE_NAME);
            info.vendor = deviceString(d, CL_DEVICE_VENDOR);
            info.version = deviceString(d, CL_DEVICE_VERSION);
            cl_uint units = 0;
            check(clGetDeviceInfo(d, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof units, &units, nullptr), "clGetDeviceInfo");
            info.computeUnits = units;
            cl_ulong memory = 0;
            check(clGetDeviceInfo(d, CL_DEVICE_GLOBAL_MEM_SIZE, sizeof memory, &memory, nullptr), "clGetDeviceInfo");
            info.globalMemory = memory;
            found.push_back({platform, d, std::move(info)});
        }
    }
    return found;
}

// The kernel's own layout constants, which the host must agree with.
constexpr std::size_t kFieldsPerLane = 49;
constexpr std::size_t kCandidateWords = 7;
constexpr cl_uint kLanes = 64;  // keys sharing one inversion a window in a work-item
static_assert(fastmul::FixedBaseTable::kWindowBits == 16 && fastmul::FixedBaseTable::kWindows == 16,
              "the device kernel is laid out for 16 windows of 16 bits");

cl_uint hashCode(AddressHash hash) {
    switch (hash) {
    case AddressHash::hash160OfCompressed: return 0;
    case AddressHash::keccakOfUncompressed: return 1;
    }
    throw std::invalid_argument("device: unknown address hash");
}

}  // namespace

std::vector<DeviceInfo> listDevices() {
    std::vector<DeviceInfo> infos;
    for (Found& f : findDevices()) infos.push_back(std::move(f.info));
    return infos;
}

struct Device::Impl {
    std::size_t index = 0;
    DeviceInfo info;
    cl_device_id id = nullptr;
    Context context;
    Queue queue;
    Program program;
    Kernel search;
    Kernel hashes;
    Buffer table, keys, scratch, ranges, out, count, addend;
    std::size_t workItems = 0;
    cl_uint hash = 0;
    cl_uint rangeCount = 0;
    cl_uint addendGiven = 0;
    std::vector<cl_uint> outWords;

    [[nodiscard]] std::size_t batchKeys() const { return workItems * kLanes; }

    Buffer buffer(cl_mem_flags flags, std::size_t bytes) {
        cl_int status = CL_SUCCESS;
        cl_mem m = clCreateBuffer(context.get(), flags, std::max<std::size_t>(bytes, 4), nullptr, &status);
        check(status, "clCreateBuffer");
        return Buffer(m);
    }

    void zero(const Buffer& b, std::size_t bytes) {
        const cl_uint z = 0;
        checkEnqueue(clEnqueueFillBuffer(queue.get(), b.get(), &z, sizeof z, 0, bytes, 0, nullptr, nullptr),
                     "clEnqueueFillBuffer");
    }

    void build() {
        const char* source = kSearchKernelSource;
        cl_int status = CL_SUCCESS;
        program = Program(clCreateProgramWithSource(context.get(), 1, &source, nullptr, &status));
        check(status, "clCreateProgramWithSource");
        std::string options = "-cl-std=CL1.2";
        if (seam::extraBuildOptions) options += " " + seam::extraBuildOptions();
        status = clBuildProgram(program.get(), 1, &id, options.c_str(), nullptr, nullptr);
        if (status != CL_SUCCESS) {
            std::size_t size = 0;
            clGetProgramBuildInfo(program.get(), id, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
            std::string log(size, '\0');
            clGetProgramBuildInfo(program.get(), id, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr);
            while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
            throw DeviceError("the kernel did not build for " + info.name + " (OpenCL error " +
                              std::to_string(status) + "); the compiler said:\n" + log);
        }
        search = Kernel(clCreateKernel(program.get(), "search", &status));
        check(status, "clCreateKernel");
        hashes = Kernel(clCreateKernel(program.get(), "hash_messages", &status));
        check(status, "clCreateKernel");
    }

    void uploadTable() {
        // 32-bit limbs, least significant first, whatever the host's byte order.
        const auto limbs = fastmul::FixedBaseTable::shared().limbs();
        std::vector<cl_uint> words(limbs.size() * 2);
        for (std::size_t i = 0; i < limbs.size(); ++i) {
            words[2 * i] = static_cast<cl_uint>(limbs[i]);
            words[2 * i + 1] = static_cast<cl_uint>(limbs[i] >> 32);
        }
        table = buffer(CL_MEM_READ_ONLY, words.size() * sizeof(cl_uint));
        check(clEnqueueWriteBuffer(queue.get(), table.get(), CL_TRUE, 0, words.size() * sizeof(cl_uint), words.data(),
                                   0, nullptr, nullptr),
              "clEnqueueWriteBuffer");
    }

    void setArg(cl_uint i, std::size_t size, const void* value) {
        checkEnqueue(clSetKernelArg(search.get(), i, size, value), "clSetKernelArg");
    }

    void wipe() noexcept {
        // Overwrites what held keys, also after a failure; a failure here leaves nothing to do.
        const cl_uint z = 0;
        clEnqueueFillBuffer(queue.get(), keys.get(), &z, sizeof z, 0, batchKeys() * 32, 0, nullptr, nullptr);
        clEnqueueFillBuffer(queue.get(), scratch.get(), &z, sizeof z, 0, batchKeys() * kFieldsPerLane * 4, 0,
                            nullptr, nullptr);
        clFinish(queue.get());
    }
};

Device::Device(std::size_t index) : impl_(std::make_unique<Impl>()) {
    std::vector<Found> found = findDevices();
    if (index >= found.size())
        throw DeviceError("there is no device " + std::to_string(index) + " (" + std::to_string(found.size()) +
                          " found)");
    Impl& d = *impl_;
    d.index = index;
    d.id = found[index].device;
    d.info = found[index].info;
    cl_int status = CL_SUCCESS;
    const cl_context_properties props[] = {CL_CONTEXT_PLATFORM,
                                           reinterpret_cast<cl_context_properties>(found[index].platform), 0};
    d.context = Context(clCreateContext(props, 1, &d.id, nullptr, nullptr, &status));
    check(status, "clCreateContext");
    d.queue = Queue(clCreateCommandQueue(d.context.get(), d.id, 0, &status));
    check(status, "clCreateCommandQueue");
    d.build();
    d.uploadTable();
    // Enough work-items for every compute unit several times over, few enough that one batch
    // stays well under a second, so that a stop is answered promptly.
    d.workItems = std::clamp<std::size_t>(std::size_t{d.info.computeUnits} * 64, 64, 4096);
    const std::size_t keys = d.batchKeys();
    d.keys = d.buffer(CL_MEM_READ_ONLY, keys * 32);
    d.scratch = d.buffer(CL_MEM_READ_WRITE, keys * kFieldsPerLane * 4);
    d.out = d.buffer(CL_MEM_WRITE_ONLY, keys * kCandidateWords * 4);
    d.count = d.buffer(CL_MEM_READ_WRITE, 4);
    d.ranges = d.buffer(CL_MEM_READ_ONLY, 40);
    d.addend = d.buffer(CL_MEM_READ_ONLY, 16 * sizeof(cl_uint));
}

Device::~Device() = default;

const DeviceInfo& Device::info() const noexcept { return impl_->info; }
std::size_t Device::index() const noexcept { return impl_->index; }
std::size_t Device::batchKeys() const noexcept { return impl_->batchKeys(); }

void Device::setFilter(AddressHash hash, std::span<const PayloadRange> ranges) {
    Impl& d = *impl_;
    d.hash = hashCode(hash);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(ranges.size() * 40);
    for (const PayloadRange& r : ranges) {
        bytes.insert(bytes.end(), r.lo.begin(), r.lo.end());
        bytes.insert(bytes.end(), r.hi.begin(), r.hi.end());
    }
    d.ranges = d.buffer(CL_MEM_READ_ONLY, bytes.size());
    if (!bytes.empty())
        check(clEnqueueWriteBuffer(d.queue.get(), d.ranges.get(), CL_TRUE, 0, bytes.size(), bytes.data(), 0, nullptr,
                                   nullptr),
              "clEnqueueWriteBuffer");
    d.rangeCount = static_cast<cl_uint>(ranges.size());
}

void Device::setAddend(const crypto::UncompressedPoint* p) {
    Impl& d = *impl_;
    d.addendGiven = 0;
    if (!p) return;
    // X then Y, each as the kernel's field element: 32-bit limbs, least significant first.
    std::array<cl_uint, 16> words{};
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t* b = p->data() + 1 + 32 * (i / 8) + 4 * (7 - i % 8);
        words[i] = (cl_uint{b[0]} << 24) | (cl_uint{b[1]} << 16) | (cl_uint{b[2]} << 8) | b[3];
    }
    check(clEnqueueWriteBuffer(d.queue.get(), d.addend.get(), CL_TRUE, 0, sizeof words, words.data(), 0, nullptr,
                               nullptr),
          "clEnqueueWriteBuffer");
    d.addendGiven = 1;
}

void Device::search(std::span<const fastmul::Scalar> keys, std::vector<Candidate>& out) {
    Impl& d = *impl_;
    if (keys.size() != d.batchKeys()) throw std::invalid_argument("Device::search: a batch is batchKeys() keys");
    struct WipeOnExit {
        Impl& d;
        ~WipeOnExit() { d.wipe(); }
    } wipe{d};
    out.clear();
    checkEnqueue(clEnqueueWriteBuffer(d.queue.get(), d.keys.get(), CL_FALSE, 0, keys.size_bytes(), keys.data(), 0,
                                      nullptr, nullptr),
                 "clEnqueueWriteBuffer");
    d.zero(d.count, 4);
    const cl_uint lanes = kLanes;
    cl_mem table = d.table.get(), keyBuffer = d.keys.get(), scratch = d.scratch.get(), ranges = d.ranges.get(),
           outBuffer = d.out.get(), count = d.count.get(), addend = d.addend.get();
    d.setArg(0, sizeof table, &table);
    d.setArg(1, sizeof keyBuffer, &keyBuffer);
    d.setArg(2, sizeof scratch, &scratch);
    d.setArg(3, sizeof lanes, &lanes);
    d.setArg(4, sizeof d.hash, &d.hash);
    d.setArg(5, sizeof ranges, &ranges);
    d.setArg(6, sizeof d.rangeCount, &d.rangeCount);
    d.setArg(7, sizeof outBuffer, &outBuffer);
    d.setArg(8, sizeof count, &count);
    d.setArg(9, sizeof addend, &addend);
    d.setArg(10, sizeof d.addendGiven, &d.addendGiven);
    const std::size_t global = d.workItems;
    checkEnqueue(clEnqueueNDRangeKernel(d.queue.get(), d.search.get(), 1, nullptr, &global, nullptr, 0, nullptr,
                                        nullptr),
                 "clEnqueueNDRangeKernel");
    cl_uint found = 0;
    checkEnqueue(clEnqueueReadBuffer(d.queue.get(), d.count.get(), CL_TRUE, 0, 4, &found, 0, nullptr, nullptr),
                 "clEnqueueReadBuffer");
    if (found > keys.size())
        throw DeviceError(d.info.name + " reported " + std::to_string(found) + " candidates of " +
                          std::to_string(keys.size()) + " keys");
    d.outWords.resize(std::size_t{found} * kCandidateWords);
    if (found)
        checkEnqueue(clEnqueueReadBuffer(d.queue.get(), d.out.get(), CL_TRUE, 0, d.outWords.size() * 4,
                                         d.outWords.data(), 0, nullptr, nullptr),
                     "clEnqueueReadBuffer");
    out.reserve(found);
    for (std::size_t c = 0; c < found; ++c) {
        const cl_uint* w = d.outWords.data() + c * kCandidateWords;
        if (w[0] >= keys.size()) throw DeviceError(d.info.name + " reported a key outside its batch");
        Candidate cand;
        cand.index = w[0];
        cand.exceptional = (w[1] & 1) != 0;
        for (std::size_t i = 0; i < 20; ++i) cand.payload[i] = static_cast<std::uint8_t>(w[2 + i / 4] >> (8 * (i % 4)));
        out.push_back(cand);
    }
}

std::vector<std::uint8_t> Device::hashMessages(Hash hash, std::span<const std::uint8_t> messages,
                                               std::size_t length) {
    Impl& d = *impl_;
    const std::size_t limit = hash == Hash::keccak256 ? 135 : 55;
    if (length == 0 || length > limit || messages.size() % length)
        throw std::invalid_argument("Device::hashMessages: messages of 1 to one block's length");
    const std::size_t count = messages.size() / length;
    Buffer in = d.buffer(CL_MEM_READ_ONLY, messages.size());
    Buffer digests = d.buffer(CL_MEM_WRITE_ONLY, count * 32);
    check(clEnqueueWriteBuffer(d.queue.get(), in.get(), CL_TRUE, 0, messages.size(), messages.data(), 0, nullptr,
                               nullptr),
          "clEnqueueWriteBuffer");
    const cl_uint len = static_cast<cl_uint>(length), which = static_cast<cl_uint>(hash);
    cl_mem inMem = in.get(), outMem = digests.get();
    check(clSetKernelArg(d.hashes.get(), 0, sizeof inMem, &inMem), "clSetKernelArg");
    check(clSetKernelArg(d.hashes.get(), 1, sizeof len, &len), "clSetKernelArg");
    check(clSetKernelArg(d.hashes.get(), 2, sizeof which, &which), "clSetKernelArg");
    check(clSetKernelArg(d.hashes.get(), 3, sizeof outMem, &outMem), "clSetKernelArg");
    check(clEnqueueNDRangeKernel(d.queue.get(), d.hashes.get(), 1, nullptr, &count, nullptr, 0, nullptr, nullptr),
          "clEnqueueNDRangeKernel");
    std::vector<std::uint8_t> result(count * 32);
    check(clEnqueueReadBuffer(d.queue.get(), digests.get(), CL_TRUE, 0, result.size(), result.data(), 0, nullptr,
                              nullptr),
          "clEnqueueReadBuffer");
    return result;
}

std::string Device::selfTest() {
    const std::size_t n = batchKeys();
    std::vector<fastmul::Scalar, crypto::SecureAllocator<fastmul::Scalar>> keys(n);
    crypto::fillRandom(std::span(reinterpret_cast<std::uint8_t*>(keys.data()), n * sizeof(fastmul::Scalar)));
    for (auto& k : keys)
        while (!crypto::isValidPrivateKey(k)) crypto::fillRandom(k);
    // Edge keys, whose windows take the table's first and last rows: 1, 2, 3, n − 1, n − 2, n − 3.
    const fastmul::Scalar order = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48,
                                   0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};
    for (std::uint8_t small = 1; small <= 3 && 2 * small <= n; ++small) {
        keys[small - 1] = fastmul::Scalar{};
        keys[small - 1][31] = small;
        keys[n - small] = order;
        keys[n - small][31] = static_cast<std::uint8_t>(order[31] - small);
    }
    // The second pass adds a point P, as a split-key search does: the addition after the
    // windows and the Keccak path are each checked once, and neither depends on the other.
    fastmul::Scalar other{};
    crypto::fillRandom(other);
    while (!crypto::isValidPrivateKey(other)) crypto::fillRandom(other);
    const crypto::UncompressedPoint p = crypto::publicKey(other);
    crypto::secureWipe(other);
    struct NoAddendOnExit {
        Device& d;
        ~NoAddendOnExit() { d.setAddend(nullptr); }
    } noAddend{*this};
    std::vector<Candidate> got;
    for (const Network network : {Network::btc, Network::eth}) {
        const AddressHash hash = networkInfo(network).addressHash;
        const bool withP = network == Network::eth;
        setFilter(hash, {});
        setAddend(withP ? &p : nullptr);
        search(keys, got);
        if (got.size() != n)
            return "it returned " + std::to_string(got.size()) + " of " + std::to_string(n) +
                   " keys when asked for every one";
        std::vector<bool> seen(n);
        for (const Candidate& c : got) {
            if (seen[c.index]) return "it returned one key twice";
            seen[c.index] = true;
            if (c.exceptional) continue;  // the host derives it; that is no disagreement
            const auto point = withP ? crypto::tweakedPublicKey(p, keys[c.index]) : crypto::publicKey(keys[c.index]);
            if (!point || crypto::addressPayload(network, *point) != c.payload)
                return std::string(hash == AddressHash::hash160OfCompressed ? "HASH160" : "Keccak-256") +
                       " payloads" + (withP ? " of key·G + P" : "") + " differ from libsecp256k1's for " +
                       (c.index < 3 || c.index >= n - 3 ? "an edge key" : "a random key");
        }
    }
    return {};
}

}  // namespace orlim::device
