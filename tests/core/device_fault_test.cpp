// SPDX-License-Identifier: MIT
// The device search under faults made on purpose through its seams: a kernel built with one
// wrong constant, and a batch whose enqueue fails. Its own binary, as the seams change every
// device it opens; the kernel is compiled once for all its tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include <CL/cl.h>

#include "core/device/device_producer.h"
#include "core/device/fault_seams.h"

namespace orlim::device {

namespace {
std::atomic<const char*> failingCall{nullptr};
}

namespace seam {
std::string extraBuildOptions() { return "-DORLIM_TEST_WRONG_FOLD"; }
int enqueueResult(const char* call) {
    const char* failing = failingCall.load();
    return failing && std::strcmp(call, failing) == 0 ? CL_OUT_OF_RESOURCES : 0;
}
}  // namespace seam

namespace {

std::shared_ptr<Device> theDevice() {
    static std::shared_ptr<Device> device = [] {
        if (listDevices().empty()) return std::shared_ptr<Device>();
        return std::make_shared<Device>(0);
    }();
    return device;
}

TEST(DeviceFaults, AKernelWithOneWrongConstantFailsItsSelfTest) {
    const auto device = theDevice();
    if (!device) GTEST_SKIP() << "no OpenCL device on this machine";
    const std::string why = device->selfTest();
    EXPECT_NE(why.find("differ from libsecp256k1's"), std::string::npos) << why;
}

// A failed enqueue ends the batch with an error that names the call, and the device's worker
// records it, naming the device, before it ends: nothing is swallowed.
TEST(DeviceFaults, AFailedEnqueueIsReportedNotSwallowed) {
    const auto device = theDevice();
    if (!device) GTEST_SKIP() << "no OpenCL device on this machine";
    for (const char* call : {"clEnqueueWriteBuffer", "clEnqueueNDRangeKernel", "clEnqueueReadBuffer"}) {
        SCOPED_TRACE(call);
        failingCall = call;
        auto faults = std::make_shared<DeviceFaults>();
        const auto factory = withDevices({device}, Report::matches, fastProducers(Report::matches), faults);
        const VanityConfig config(Network::eth, "0xa", "", "", true, 1);
        const auto produce = factory(config);
        GeneratorResult r;
        EXPECT_THROW((void)produce(r), DeviceError);
        const auto all = faults->all();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0], "device 0 (" + device->info().name + "): " + call + " failed with OpenCL error " +
                              std::to_string(CL_OUT_OF_RESOURCES));
        failingCall = nullptr;
    }
}

}  // namespace
}  // namespace orlim::device
