// SPDX-License-Identifier: MIT
#include "cli/cluster.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include <mpi.h>

namespace orlim::cli {

namespace {

// Sizes the buffers of both sendMatch and receive: 32 key bytes plus 64 make 96, the longest
// message accepted.
constexpr std::size_t kMaxAddress = 64;

void check(int rc, const char* what) {
    // The job's error handler aborts on failure before this is reached; kept for handlers
    // that return.
    if (rc != MPI_SUCCESS) throw std::runtime_error(std::string("MPI: ") + what + " failed");
}

}  // namespace

bool Cluster::available() noexcept { return true; }

// Call it once per process, before any other MPI use. FUNNELED means that only the thread that
// initialised MPI may make MPI calls, so the methods below belong on the thread that called
// join().
std::unique_ptr<Cluster> Cluster::join() {
    int provided = 0;
    if (MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS)
        throw std::runtime_error("MPI could not start");
    // Created only after MPI has started, so the destructor never finalises an MPI that failed to
    // initialise.
    std::unique_ptr<Cluster> c(new Cluster());
    MPI_Comm_rank(MPI_COMM_WORLD, &c->rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &c->size_);
    return c;
}

// MPI cannot be started again in this process afterwards, so the object must outlive all
// messaging.
Cluster::~Cluster() { MPI_Finalize(); }

// Collective: every rank must call it, or those that did wait forever. With 5, 7 and 0 on three
// ranks, each gets 12.
std::int64_t Cluster::sum(std::int64_t value) const {
    std::int64_t total = 0;
    check(MPI_Allreduce(&value, &total, 1, MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD), "Allreduce");
    return total;
}

void Cluster::sendMatch(std::string_view address, std::span<const std::uint8_t, 32> partialKey) const {
    if (address.size() > kMaxAddress) throw std::length_error("Cluster::sendMatch: address too long");
    std::array<std::uint8_t, 32 + kMaxAddress> buf{};
    // The key comes first at its fixed length, so the address needs no length field: 34 characters
    // make a 66-byte message, and receive takes 66 - 32 = 34.
    std::memcpy(buf.data(), partialKey.data(), 32);
    std::memcpy(buf.data() + 32, address.data(), address.size());
    check(MPI_Send(buf.data(), static_cast<int>(32 + address.size()), MPI_BYTE, 0, static_cast<int>(Tag::match),
                   MPI_COMM_WORLD),
          "Send");
}

// Every message goes as bytes, so one receive serves all of them; the job's hosts share the
// byte order that a cluster of one architecture has.
void Cluster::sendValue(Tag tag, std::int64_t value) const {
    check(MPI_Send(&value, sizeof value, MPI_BYTE, 0, static_cast<int>(tag), MPI_COMM_WORLD), "Send");
}

bool Cluster::stopArrived() const {
    int flag = 0;
    check(MPI_Iprobe(0, static_cast<int>(Tag::stop), MPI_COMM_WORLD, &flag, MPI_STATUS_IGNORE), "Iprobe");
    if (!flag) return false;
    // The probe leaves the message queued; this takes it off, so one stop is reported once.
    check(MPI_Recv(nullptr, 0, MPI_BYTE, 0, static_cast<int>(Tag::stop), MPI_COMM_WORLD, MPI_STATUS_IGNORE),
          "Recv");
    return true;
}

// Without `wait` it returns false at once when nothing is queued, and leaves `out` untouched.
bool Cluster::receive(Message& out, bool wait) const {
    MPI_Status st;
    if (wait) {
        check(MPI_Probe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &st), "Probe");
    } else {
        int flag = 0;
        check(MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &st), "Iprobe");
        if (!flag) return false;
    }
    int bytes = 0;
    MPI_Get_count(&st, MPI_BYTE, &bytes);
    crypto::Secret<std::array<std::uint8_t, 32 + kMaxAddress>> buf;
    if (bytes < 0 || static_cast<std::size_t>(bytes) > buf.size())
        throw std::runtime_error("MPI: a message longer than any this program sends");
    // Source and tag come from the probe, not the wildcards, so this takes the very message whose
    // length was just checked.
    check(MPI_Recv(buf.data(), bytes, MPI_BYTE, st.MPI_SOURCE, st.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
          "Recv");
    out.tag = static_cast<Tag>(st.MPI_TAG);
    out.source = st.MPI_SOURCE;
    // Clears what an earlier message left in a reused `out`; partialKey has meaning only for a
    // match.
    out.address.clear();
    out.value = 0;
    if (out.tag == Tag::match) {
        if (bytes < 32) throw std::runtime_error("MPI: a match without its key");
        std::memcpy(out.partialKey.data(), buf.data(), 32);
        out.address.assign(reinterpret_cast<const char*>(buf.data()) + 32, static_cast<std::size_t>(bytes) - 32);
    } else if (bytes == sizeof out.value) {
        // Only a body of exactly eight bytes is read as a value; with another length, value stays
        // 0.
        std::memcpy(&out.value, buf.data(), sizeof out.value);
    }
    return true;
}

void Cluster::stopAll() const {
    // Starts at 1 because stopArrived listens to rank 0 alone, which is therefore the caller; a
    // job of one process sends nothing.
    for (int r = 1; r < size_; ++r)
        check(MPI_Send(nullptr, 0, MPI_BYTE, r, static_cast<int>(Tag::stop), MPI_COMM_WORLD), "Send");
}

}  // namespace orlim::cli
