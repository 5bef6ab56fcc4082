// SPDX-License-Identifier: MIT
#include "core/device/opencl_device.h"

#include <CL/cl.h>
#include <CL/cl_ext.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include <secp256k1.h>

#include "core/crypto/generators.h"
#include "core/crypto/secure_memory.h"
#include "core/crypto/secure_random.h"
#include "core/crypto/split_key.h"
#include "core/device/fault_seams.h"

// Runs batches of private keys through an OpenCL kernel and returns the address payloads that pass
// a filter. submit() queues a slot's key upload, the kernel and the reads of its results without
// waiting; collect() waits for that slot and unpacks its candidates. All slots share one in-order
// queue and one scratch buffer, so their kernels run one after another. setFilter() and
// setAddend() leave state that the next submit() passes to the kernel, so they come before it.
// allocate() fixes the batch size, which calibrate() adjusts to the device's speed, and selfTest()
// compares the results with libsecp256k1's.
extern const char kSearchKernelSource[];

namespace orlim::device {

namespace {

/** Owns one OpenCL object and releases it with its own call. */
template <class T, cl_int (*Release)(T)>
class Owned {
public:
    Owned() = default;
    // Takes over the caller's reference without retaining it, so the handle must not be released
    // elsewhere.
    explicit Owned(T handle) : handle_(handle) {}
    ~Owned() {
        if (handle_) Release(handle_);
    }
    Owned(Owned&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Owned& operator=(Owned&& o) noexcept {
        // Without this test a self-move would release the handle and then keep using it.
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
using Event = Owned<cl_event, clReleaseEvent>;

void check(cl_int status, const char* call) {
    if (status != CL_SUCCESS)
        throw DeviceError(std::string(call) + " failed with OpenCL error " + std::to_string(status));
}

/** A batch's enqueue, which a test may fail on purpose. */
void checkEnqueue(cl_int status, const char* call) {
    // The seam is a weak symbol whose address is null when nothing defines it, so it is tested
    // before the call. A real error is kept and never replaced by the seam's.
    if (status == CL_SUCCESS && seam::enqueueResult) status = seam::enqueueResult(call);
    check(status, call);
}

/** A string a clGet…Info call answers, without its NUL and trailing blanks. */
template <class Handle, class Info>
std::string infoString(cl_int (*get)(Handle, Info, std::size_t, void*, std::size_t*), Handle handle, Info what,
                       const char* call) {
    // The first call asks only for the length, which counts the closing NUL; the second fills the
    // string. An answer of "GPU " plus NUL has size 5 and ends up as "GPU".
    std::size_t size = 0;
    check(get(handle, what, 0, nullptr, &size), call);
    std::string s(size, '\0');
    check(get(handle, what, size, s.data(), nullptr), call);
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string deviceString(cl_device_id device, cl_device_info what) {
    return infoString(clGetDeviceInfo, device, what, "clGetDeviceInfo");
}

std::string platformString(cl_platform_id platform, cl_platform_info what) {
    return infoString(clGetPlatformInfo, platform, what, "clGetPlatformInfo");
}

struct Found {
    cl_platform_id platform;
    cl_device_id device;
    DeviceInfo info;
};

// The order of this list, platform by platform, is what a device index means. listDevices() and
// the Device constructor both enumerate through here, so their indices agree while the installed
// devices stay the same.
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
        // A platform without devices answers with an error code; skipping it keeps the devices of
        // the other platforms.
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
// Word 0 is the key's index in the batch, bit 0 of word 1 marks an exceptional key, and words 2 to
// 6 hold the 20 payload bytes. collect() unpacks this layout.
constexpr std::size_t kCandidateWords = 7;
constexpr cl_uint kLanes = 64;  // keys sharing one inversion a window in a work-item
/** A batch of 4M keys: enough for any card's tenth of a second fed by host threads. */
constexpr std::size_t kMaxWorkItems = 65536;
// uploadTable() sends the host's table as it is laid out, so a change of window size has to stop
// the build here instead of giving wrong points.
static_assert(fastmul::FixedBaseTable::kWindowBits == 16 && fastmul::FixedBaseTable::kWindows == 16,
              "the device kernel is laid out for 16 windows of 16 bits");

// The numbers are the codes passed to the kernel as argument 4, so they must change together with
// it.
cl_uint hashCode(AddressHash hash) {
    switch (hash) {
    case AddressHash::hash160OfCompressed: return 0;
    case AddressHash::keccakOfUncompressed: return 1;
    }
    throw std::invalid_argument("device: unknown address hash");
}

}  // namespace

namespace {
std::span<std::uint8_t> bytesOf(std::span<fastmul::Scalar> keys) {
    return {reinterpret_cast<std::uint8_t*>(keys.data()), keys.size_bytes()};
}
}  // namespace

// One call fills the whole batch, then only keys outside 1 to n − 1 are drawn again. That befalls
// fewer than one key in 2^127, and redrawing instead of reducing modulo n keeps the keys uniform.
void drawKeys(std::span<fastmul::Scalar> keys) {
    crypto::fillRandom(bytesOf(keys));
    for (auto& k : keys)
        while (!crypto::isValidPrivateKey(k)) crypto::fillRandom(k);
}

void wipeKeys(std::span<fastmul::Scalar> keys) noexcept { crypto::secureWipe(bytesOf(keys)); }

std::vector<DeviceInfo> listDevices() {
    std::vector<DeviceInfo> infos;
    for (Found& f : findDevices()) infos.push_back(std::move(f.info));
    return infos;
}

// Members are destroyed in reverse order, so buffers, kernels and program are released before the
// queue and context they were made from.
struct Device::Impl {
    std::size_t index = 0;
    DeviceInfo info;
    cl_device_id id = nullptr;
    Context context;
    Queue queue;
    Program program;
    Kernel search;
    Kernel hashes;
    Buffer table, scratch, ranges, addend;
    /** A batch under way: its keys, its candidates and their count, and what came back of them. */
    struct Slot {
        Buffer keys, out, count;
        // The queued read writes here, so the value means nothing until collect() has waited for
        // `read`, and the slot must not move before then.
        cl_uint found = 0;
        std::vector<cl_uint> outWords;  // the first candidates, read with the count
        // Words the queued read covers, fixed at submit so that a later change of filter cannot
        // alter what collect() expects.
        std::size_t wordsRead = 0;
        Event read;  // the count's and the first candidates' read
        bool busy = false;
    };
    std::array<Slot, kSlots> slots;
    std::size_t workItems = 0;
    std::uint64_t maxAlloc = 0;  // CL_DEVICE_MAX_MEM_ALLOC_SIZE
    cl_uint hash = 0;
    cl_uint rangeCount = 0;
    cl_uint addendGiven = 0;

    [[nodiscard]] std::size_t batchKeys() const { return workItems * kLanes; }

    /** Device memory a batch of `items` work-items takes: its scratch, and keys and candidates in every slot. */
    static std::uint64_t bytesFor(std::size_t items) {
        // Widened before multiplying, so the product cannot overflow where size_t has 32 bits.
        const std::uint64_t keys = std::uint64_t{items} * kLanes;
        // Scratch takes 49 · 4 = 196 bytes a key, and each slot 32 for the key plus 28 for a
        // candidate. At 65536 work-items, or 4194304 keys, scratch alone is 822083584 bytes.
        return keys * kFieldsPerLane * 4 + kSlots * keys * (32 + kCandidateWords * 4);
    }

    /** Work-items for a batch, at most what the device's memory allows (a quarter of it). */
    [[nodiscard]] std::size_t fitWorkItems(std::size_t wanted) const {
        // Rounds down to a multiple of 64: 1000 becomes 960, and 30 becomes 0 and is raised to 64.
        std::size_t items = std::clamp<std::size_t>(wanted / 64 * 64, 64, kMaxWorkItems);
        // Scratch is the largest single buffer, so it alone is held against the allocation limit.
        // The loop stops at 64 work-items even if those do not fit, and a failure then shows up in
        // clCreateBuffer.
        while (items > 64 && (bytesFor(items) > info.globalMemory / 4 ||
                              std::uint64_t{items} * kLanes * kFieldsPerLane * 4 > maxAlloc))
            items -= 64;
        return items;
    }

    void allocate(std::size_t items) {
        // Must come before workItems changes: the drain clears the old buffers using the old batch
        // size. Batches not yet collected are dropped.
        drainQuietly();
        workItems = items;
        const std::size_t keys = batchKeys();
        scratch = buffer(CL_MEM_READ_WRITE, keys * kFieldsPerLane * 4);
        for (Slot& s : slots) {
            s.keys = buffer(CL_MEM_READ_ONLY, keys * 32);
            s.out = buffer(CL_MEM_WRITE_ONLY, keys * kCandidateWords * 4);
            s.count = buffer(CL_MEM_READ_WRITE, 4);
            s.busy = false;
        }
    }

    Buffer buffer(cl_mem_flags flags, std::size_t bytes) {
        cl_int status = CL_SUCCESS;
        // OpenCL refuses a buffer of size zero, which setFilter() would ask for when there are no
        // ranges; 4 bytes stand in.
        cl_mem m = clCreateBuffer(context.get(), flags, std::max<std::size_t>(bytes, 4), nullptr, &status);
        check(status, "clCreateBuffer");
        return Buffer(m);
    }

    void zero(const Buffer& b, std::size_t bytes) {
        const cl_uint z = 0;
        // The fill is only queued, but OpenCL copies the pattern during the call, so the local may
        // go out of scope. `bytes` must be a multiple of the 4-byte pattern.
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
            // These two calls go unchecked, so trouble reading the log cannot hide the build error
            // itself.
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
            // A limb of 0x1122334455667788 becomes the words 0x55667788 and 0x11223344.
            words[2 * i] = static_cast<cl_uint>(limbs[i]);
            words[2 * i + 1] = static_cast<cl_uint>(limbs[i] >> 32);
        }
        table = buffer(CL_MEM_READ_ONLY, words.size() * sizeof(cl_uint));
        // Blocking, because `words` is freed when this method returns.
        check(clEnqueueWriteBuffer(queue.get(), table.get(), CL_TRUE, 0, words.size() * sizeof(cl_uint), words.data(),
                                   0, nullptr, nullptr),
              "clEnqueueWriteBuffer");
    }

    // OpenCL copies the value here and fixes the arguments when the kernel is enqueued, so setting
    // them for one slot leaves a batch already queued for another untouched.
    void setArg(cl_uint i, std::size_t size, const void* value) {
        checkEnqueue(clSetKernelArg(search.get(), i, size, value), "clSetKernelArg");
    }

    void drainQuietly() noexcept {
        // Overwrites what held keys, also after a failure; a failure here leaves nothing to do.
        if (!queue.get()) return;
        // Once this returns, no queued command reads the caller's keys or writes into `found` and
        // `outWords`. Callers depend on that before they free or reuse such memory.
        clFinish(queue.get());
        const cl_uint z = 0;
        for (Slot& s : slots) {
            if (s.keys.get())
                clEnqueueFillBuffer(queue.get(), s.keys.get(), &z, sizeof z, 0, batchKeys() * 32, 0, nullptr, nullptr);
            // Every slot becomes free again, and results not yet collected are lost.
            s.busy = false;
            s.read = Event();
        }
        if (scratch.get())
            clEnqueueFillBuffer(queue.get(), scratch.get(), &z, sizeof z, 0, batchKeys() * kFieldsPerLane * 4, 0,
                                nullptr, nullptr);
        // Waits for the fills too, so the buffers are cleared before the caller replaces or
        // releases them.
        clFinish(queue.get());
    }

    /**
     * Candidates read back together with their count. With a prefix's ranges few keys pass, and
     * a sixteenth of the batch is room enough but for a freak batch, whose rest is read after;
     * without ranges every key comes back.
     */
    [[nodiscard]] std::size_t candidatesReadAhead() const {
        // With ranges, a batch of 4194304 keys reads 262144 candidates ahead; without them it
        // reads all 4194304, so collect() needs no second read.
        return rangeCount == 0 ? batchKeys() : std::max<std::size_t>(batchKeys() / 16, 64);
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
    // No properties means an in-order queue. The shared scratch, the single event a slot waits on
    // and the late clearing of keys all rely on that order; an out-of-order queue would break
    // them.
    d.queue = Queue(clCreateCommandQueue(d.context.get(), d.id, 0, &status));
    check(status, "clCreateCommandQueue");
    d.build();
    d.uploadTable();
    // Needed before the first allocate(): with maxAlloc still 0, fitWorkItems() would always
    // shrink to 64 work-items.
    cl_ulong maxAlloc = 0;
    check(clGetDeviceInfo(d.id, CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof maxAlloc, &maxAlloc, nullptr), "clGetDeviceInfo");
    d.maxAlloc = maxAlloc;
    // Enough work-items for every compute unit, few enough that the self-test (whose keys the
    // processor checks one by one) stays short; calibrate() sizes the batches for a search.
    d.allocate(d.fitWorkItems(std::clamp<std::size_t>(std::size_t{d.info.computeUnits} * 64, 64, 4096)));
    // Placeholders, so submit() has valid buffers to pass before any filter or addend is set.
    // rangeCount and addendGiven are 0 until then. A range is two 20-byte payloads, a point two
    // 32-byte coordinates.
    d.ranges = d.buffer(CL_MEM_READ_ONLY, 40);
    d.addend = d.buffer(CL_MEM_READ_ONLY, 16 * sizeof(cl_uint));
}

// Drains while the queue and buffers still exist; Impl releases them only afterwards.
Device::~Device() { impl_->drainQuietly(); }

const DeviceInfo& Device::info() const noexcept { return impl_->info; }
std::size_t Device::index() const noexcept { return impl_->index; }
std::size_t Device::batchKeys() const noexcept { return impl_->batchKeys(); }

// Replaces the filter for later batches. A kernel already enqueued keeps its old range buffer,
// which OpenCL frees only when that kernel is done. An empty `ranges` lets every key through.
void Device::setFilter(AddressHash hash, std::span<const PayloadRange> ranges) {
    Impl& d = *impl_;
    d.hash = hashCode(hash);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(ranges.size() * 40);
    for (const PayloadRange& r : ranges) {
        // Each range takes 40 bytes, the low payload and then the high one, in the payload's own
        // byte order.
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
    // Cleared first, so a null `p` or a failing write leaves later batches without an addend.
    d.addendGiven = 0;
    if (!p) return;
    // X then Y, each as the kernel's field element: 32-bit limbs, least significant first.
    std::array<cl_uint, 16> words{};
    for (std::size_t i = 0; i < 16; ++i) {
        // Skips the format byte, then walks each coordinate from its end. Word 0 comes from bytes
        // 29 to 32, the tail of X, word 7 from bytes 1 to 4, and word 8 from bytes 61 to 64, the
        // tail of Y.
        const std::uint8_t* b = p->data() + 1 + 32 * (i / 8) + 4 * (7 - i % 8);
        words[i] = (cl_uint{b[0]} << 24) | (cl_uint{b[1]} << 16) | (cl_uint{b[2]} << 8) | b[3];
    }
    check(clEnqueueWriteBuffer(d.queue.get(), d.addend.get(), CL_TRUE, 0, sizeof words, words.data(), 0, nullptr,
                               nullptr),
          "clEnqueueWriteBuffer");
    d.addendGiven = 1;
}

// Returns without waiting. `keys` must stay alive and unchanged until the slot is collected or the
// device drained, because the upload reads them later.
void Device::submit(std::size_t slot, std::span<const fastmul::Scalar> keys) {
    Impl& d = *impl_;
    if (slot >= kSlots || d.slots[slot].busy) throw std::invalid_argument("Device::submit: a slot that is free");
    if (keys.size() != d.batchKeys()) throw std::invalid_argument("Device::submit: a batch is batchKeys() keys");
    Impl::Slot& s = d.slots[slot];
    // Set before anything is queued: if a later step throws, the slot stays taken until a drain
    // has waited for whatever was enqueued.
    s.busy = true;
    checkEnqueue(clEnqueueWriteBuffer(d.queue.get(), s.keys.get(), CL_FALSE, 0, keys.size_bytes(), keys.data(), 0,
                                      nullptr, nullptr),
                 "clEnqueueWriteBuffer");
    // The buffer still holds the count of the slot's previous batch, or nothing defined after
    // allocation, so it is cleared ahead of the kernel.
    d.zero(s.count, 4);
    const cl_uint lanes = kLanes;
    cl_mem table = d.table.get(), keyBuffer = s.keys.get(), scratch = d.scratch.get(), ranges = d.ranges.get(),
           outBuffer = s.out.get(), count = s.count.get(), addend = d.addend.get();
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
    // One work-item handles kLanes keys, so the range is workItems and not the number of keys.
    const std::size_t global = d.workItems;
    checkEnqueue(clEnqueueNDRangeKernel(d.queue.get(), d.search.get(), 1, nullptr, &global, nullptr, 0, nullptr,
                                        nullptr),
                 "clEnqueueNDRangeKernel");
    // The count and the first candidates come back as soon as the kernel ends, before any batch
    // queued after this one runs: collecting it never waits for the next.
    checkEnqueue(clEnqueueReadBuffer(d.queue.get(), s.count.get(), CL_FALSE, 0, 4, &s.found, 0, nullptr, nullptr),
                 "clEnqueueReadBuffer");
    s.wordsRead = d.candidatesReadAhead() * kCandidateWords;
    // Sized before the read is queued. A resize while it is pending could move the memory it
    // writes to.
    s.outWords.resize(s.wordsRead);
    cl_event read = nullptr;
    checkEnqueue(clEnqueueReadBuffer(d.queue.get(), s.out.get(), CL_FALSE, 0, s.wordsRead * 4, s.outWords.data(), 0,
                                     nullptr, &read),
                 "clEnqueueReadBuffer");
    // The event belongs to the last command of the batch; in an in-order queue its end means the
    // count has arrived as well.
    s.read = Event(read);
    // Without a flush the driver may hold the commands back until something waits, and the device
    // would idle while the host works on another batch.
    check(clFlush(d.queue.get()), "clFlush");
}

void Device::collect(std::size_t slot, std::vector<Candidate>& out) {
    Impl& d = *impl_;
    if (slot >= kSlots || !d.slots[slot].busy) throw std::invalid_argument("Device::collect: a slot under way");
    Impl::Slot& s = d.slots[slot];
    out.clear();
    cl_event read = s.read.get();
    checkEnqueue(clWaitForEvents(1, &read), "clWaitForEvents");
    // Freed before the checks below, so the slot can be submitted again even if they throw.
    s.busy = false;
    s.read = Event();
    // The slot's keys on the device are overwritten after the batches already queued.
    const cl_uint z = 0;
    // Not waited for. A new submit() to this slot queues its upload after the fill, so fresh keys
    // are not erased.
    checkEnqueue(clEnqueueFillBuffer(d.queue.get(), s.keys.get(), &z, sizeof z, 0, d.batchKeys() * 32, 0, nullptr,
                                     nullptr),
                 "clEnqueueFillBuffer");
    const cl_uint found = s.found;
    // The count comes from the device and sizes the copy below, so an impossible value has to stop
    // here.
    if (found > d.batchKeys())
        throw DeviceError(d.info.name + " reported " + std::to_string(found) + " candidates of " +
                          std::to_string(d.batchKeys()) + " keys");
    const std::size_t words = std::size_t{found} * kCandidateWords;
    if (words > s.wordsRead) {
        // More than the read ahead took: the rest, waiting for whatever was queued meanwhile.
        s.outWords.resize(words);
        // With 4096 keys and ranges, 256 candidates were read ahead. If 300 were found, the other
        // 44 are fetched as 1232 bytes from offset 7168. The slot has not been resubmitted, so the
        // buffer still holds this batch.
        checkEnqueue(clEnqueueReadBuffer(d.queue.get(), s.out.get(), CL_TRUE, s.wordsRead * 4, (words - s.wordsRead) * 4,
                                         s.outWords.data() + s.wordsRead, 0, nullptr, nullptr),
                     "clEnqueueReadBuffer");
    }
    out.reserve(found);
    for (std::size_t c = 0; c < found; ++c) {
        const cl_uint* w = s.outWords.data() + c * kCandidateWords;
        // Callers use the index directly on their own arrays of batchKeys() entries.
        if (w[0] >= d.batchKeys()) throw DeviceError(d.info.name + " reported a key outside its batch");
        Candidate cand;
        cand.index = w[0];
        cand.exceptional = (w[1] & 1) != 0;
        // Bytes come out of each word lowest first: w[2] = 0x44332211 gives 0x11, 0x22, 0x33,
        // 0x44, and byte 5 is bits 8 to 15 of w[3].
        for (std::size_t i = 0; i < 20; ++i) cand.payload[i] = static_cast<std::uint8_t>(w[2 + i / 4] >> (8 * (i % 4)));
        out.push_back(cand);
    }
}

void Device::drain() noexcept { impl_->drainQuietly(); }

// Runs one batch in slot 0 and waits for it. The guard drains on success and on a throw, so `keys`
// may be freed afterwards; it empties the other slots too, so no batch may be pending there.
void Device::search(std::span<const fastmul::Scalar> keys, std::vector<Candidate>& out) {
    struct DrainOnExit {
        Device& d;
        ~DrainOnExit() { d.drain(); }
    } drain{*this};
    submit(0, keys);
    collect(0, out);
}

// Changes batchKeys() and the filter, so buffers sized earlier no longer fit and a search sets its
// own filter afterwards. Slot 0 must be free.
double Device::calibrate() {
    Impl& d = *impl_;
    constexpr double kBatchSeconds = 0.1;
    // Ranges that nothing falls in, as in a search for a long prefix: the kernel does all its
    // work, and nothing comes back.
    Payload none;
    none.fill(0xFF);
    const PayloadRange never{none, none};
    setFilter(AddressHash::hash160OfCompressed, std::span(&never, 1));
    std::vector<fastmul::Scalar, crypto::SecureAllocator<fastmul::Scalar>> keys;
    std::vector<Candidate> got;
    double rate = 0;
    for (int round = 0; round < 4; ++round) {
        // The previous round may have changed the batch size, and submit() accepts only an exact
        // fit.
        keys.resize(batchKeys());
        drawKeys(keys);
        search(keys, got);  // the first batch of a size may carry a compilation for it
        const auto start = std::chrono::steady_clock::now();
        search(keys, got);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The floor of a microsecond keeps a clock that did not advance from causing a division by
        // zero.
        rate = static_cast<double>(keys.size()) / std::max(seconds, 1e-6);
        // At 20000000 keys a second, a tenth is 2000000 keys or 31250 work-items, which
        // fitWorkItems() rounds down to 31232 and lowers further if memory is short.
        const std::size_t wanted = d.fitWorkItems(static_cast<std::size_t>(rate * kBatchSeconds) / kLanes);
        // A size from 0.7 to 1.4 times the current one is close enough: at 960 work-items,
        // anything from 672 to 1344 keeps the buffers. Otherwise timing noise could cause a
        // reallocation every round.
        if (wanted * 10 >= d.workItems * 7 && wanted * 10 <= d.workItems * 14) break;
        d.allocate(wanted);
    }
    wipeKeys(keys);
    setFilter(AddressHash::hash160OfCompressed, {});
    return rate;
}

std::vector<std::uint8_t> Device::hashMessages(Hash hash, std::span<const std::uint8_t> messages,
                                               std::size_t length) {
    Impl& d = *impl_;
    // Padding must fit in the same block: Keccak-256 needs at least one of its 136 bytes, while
    // the hashes with 64-byte blocks need one byte and an 8-byte length.
    const std::size_t limit = hash == Hash::keccak256 ? 135 : 55;
    if (length == 0 || length > limit || messages.size() % length)
        throw std::invalid_argument("Device::hashMessages: messages of 1 to one block's length");
    // Messages lie end to end, all `length` bytes long; each becomes one work-item and gets 32
    // bytes of output.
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

// Returns an empty string on success and otherwise a phrase saying what differed; OpenCL failures
// are thrown.
std::string Device::selfTest() {
    const std::size_t n = batchKeys();
    std::vector<fastmul::Scalar, crypto::SecureAllocator<fastmul::Scalar>> keys(n);
    drawKeys(keys);
    // Edge keys, whose windows take the table's first and last rows: 1, 2, 3, n − 1, n − 2, n − 3.
    const fastmul::Scalar order = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48,
                                   0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};
    // The bound keeps the small keys at the front from overlapping the large ones at the back.
    for (std::uint8_t small = 1; small <= 3 && 2 * small <= n; ++small) {
        keys[small - 1] = fastmul::Scalar{};
        keys[small - 1][31] = small;
        keys[n - small] = order;
        // Scalars are big-endian and the order ends in 0x41, so taking off at most 3 changes the
        // last byte alone, with no borrow.
        keys[n - small][31] = static_cast<std::uint8_t>(order[31] - small);
    }
    // The second pass adds a point P, as a split-key search does: the addition after the
    // windows and the Keccak path are each checked once, and neither depends on the other.
    fastmul::Scalar other{};
    drawKeys(std::span(&other, 1));
    const crypto::UncompressedPoint p = crypto::publicKey(other);
    crypto::secureWipe(other);
    // Clears P on every return, so later batches do not go on adding it.
    struct NoAddendOnExit {
        Device& d;
        ~NoAddendOnExit() { d.setAddend(nullptr); }
    } noAddend{*this};
    std::vector<Candidate> got;
    for (const Network network : {Network::btc, Network::eth}) {
        const AddressHash hash = networkInfo(network).addressHash;
        const bool withP = network == Network::eth;
        // No ranges, so the device has to return each key and the count can be checked exactly.
        setFilter(hash, {});
        setAddend(withP ? &p : nullptr);
        search(keys, got);
        if (got.size() != n)
            return "it returned " + std::to_string(got.size()) + " of " + std::to_string(n) +
                   " keys when asked for every one";
        std::vector<bool> seen(n);
        for (const Candidate& c : got) {
            // collect() keeps indices below n, so n results without a repeat mean that every key
            // came back once.
            if (seen[c.index]) return "it returned one key twice";
            seen[c.index] = true;
            if (c.exceptional) continue;  // the host derives it; that is no disagreement
            const auto point = withP ? crypto::tweakedPublicKey(p, keys[c.index]) : crypto::publicKey(keys[c.index]);
            // If libsecp256k1 finds no point for a key the device did not mark as exceptional,
            // that counts as a difference too.
            if (!point || crypto::addressPayload(network, *point) != c.payload)
                return std::string(hash == AddressHash::hash160OfCompressed ? "HASH160" : "Keccak-256") +
                       " payloads" + (withP ? " of key·G + P" : "") + " differ from libsecp256k1's for " +
                       (c.index < 3 || c.index >= n - 3 ? "an edge key" : "a random key");
        }
    }
    return {};
}

}  // namespace orlim::device
