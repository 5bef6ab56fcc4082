// SPDX-License-Identifier: MIT
#include "core/crypto/secure_memory.h"

#include <array>
#include <cstdint>
#include <mutex>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/crypto/secure_random.h"

namespace orlim::crypto {

void hardenProcess() noexcept { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kChunk = 1 << 20;         // the pool grows by this much at a time
constexpr std::size_t kLargestPooled = 64 << 10;  // larger blocks get mappings of their own
constexpr std::size_t kSmallestClass = 64;        // also the alignment of every pooled block

constexpr std::size_t kLargeStep = kPage / 8;     // the step of the classes above a page

// Powers of two up to a page, then steps of an eighth of a page: a batch of 100 results (5,300
// bytes) takes 5,632 bytes instead of the two pages a step of a page would.
constexpr std::size_t classOf(std::size_t bytes) {
    if (bytes <= kPage) {
        std::size_t c = 0;
        for (std::size_t size = kSmallestClass; size < bytes; size <<= 1) ++c;
        return c;
    }
    return 6 + (bytes - kPage + kLargeStep - 1) / kLargeStep;
}
constexpr std::size_t sizeOfClass(std::size_t c) { return c <= 6 ? kSmallestClass << c : kPage + (c - 6) * kLargeStep; }
constexpr std::size_t kClasses = classOf(kLargestPooled) + 1;
static_assert(sizeOfClass(classOf(5300)) == 5632);
static_assert(sizeOfClass(classOf(kPage)) == kPage && sizeOfClass(classOf(kPage + 1)) == kPage + kLargeStep);
static_assert(sizeOfClass(classOf(kLargestPooled)) == kLargestPooled);

struct FreeBlock {
    FreeBlock* next;
};

/**
 * Freed blocks are kept for reuse, never unmapped: the search holds a bounded number of results,
 * so the pool settles at its peak and stays there. One lock for all threads; workers allocate
 * once per batch of keys and the main thread frees once per batch, so it is never contended.
 */
class Pool {
public:
    void* allocate(std::size_t bytes) {
        const std::size_t c = classOf(bytes);
        std::lock_guard lock(mutex_);
        if (FreeBlock* b = free_[c]) {
            free_[c] = b->next;
            return b;
        }
        const std::size_t size = sizeOfClass(c);
        if (size > chunkLeft_) {
            chunk_ = static_cast<std::uint8_t*>(mapSecret(kChunk));
            chunkLeft_ = kChunk;  // the rest of the old chunk stays unused
        }
        void* p = chunk_;
        chunk_ += size;
        chunkLeft_ -= size;
        return p;
    }

    void free(void* p, std::size_t bytes) noexcept {
        secureWipe({static_cast<std::uint8_t*>(p), bytes});
        const std::size_t c = classOf(bytes);
        std::lock_guard lock(mutex_);
        free_[c] = new (p) FreeBlock{free_[c]};
    }

    static void* mapSecret(std::size_t bytes) {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        ::madvise(p, bytes, MADV_DONTDUMP);
        // Refused beyond RLIMIT_MEMLOCK: the pages may then reach swap, but never a core file.
        (void)::mlock(p, bytes);
        return p;
    }
    static void unmapSecret(void* p, std::size_t bytes) noexcept {
        secureWipe({static_cast<std::uint8_t*>(p), bytes});
        ::munmap(p, bytes);  // unlocks what mlock locked
    }

private:
    std::mutex mutex_;
    std::array<FreeBlock*, kClasses> free_{};
    std::uint8_t* chunk_ = nullptr;
    std::size_t chunkLeft_ = 0;
};

Pool& pool() {
    // Never destroyed: results may be freed by static destructors after main returns.
    static Pool* p = new Pool;
    return *p;
}

std::size_t roundToPages(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

}  // namespace

void* secureAllocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes <= kLargestPooled) return pool().allocate(bytes);
    return Pool::mapSecret(roundToPages(bytes));
}

void secureFree(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes == 0) bytes = 1;
    if (bytes <= kLargestPooled) pool().free(p, bytes);
    else Pool::unmapSecret(p, roundToPages(bytes));
}

}  // namespace orlim::crypto
