// SPDX-License-Identifier: MIT
// Memory for key material: out of core dumps, locked in RAM where allowed, wiped when freed.
#pragma once

#include <cstddef>
#include <new>

namespace orlim::crypto {

/**
 * Makes the process non-dumpable: no core file is written for it, and other processes of the
 * same user can no longer attach to it with ptrace or read its memory through /proc. Call it
 * first thing in main, before any key exists.
 */
void hardenProcess() noexcept;

/**
 * Allocates `bytes` from pages marked MADV_DONTDUMP and, where RLIMIT_MEMLOCK allows, locked
 * with mlock (a refusal is silent: the memory is then only kept out of dumps). Small blocks come
 * from a pool of such pages shared by all threads; large ones are mapped on their own.
 * Throws std::bad_alloc when the system has no memory left.
 */
[[nodiscard]] void* secureAllocate(std::size_t bytes);
/** Wipes the `bytes` at `p` and returns them; `bytes` must be what was asked of secureAllocate. */
void secureFree(void* p, std::size_t bytes) noexcept;

/** A standard allocator over secureAllocate, for containers that hold keys. */
template <class T>
struct SecureAllocator {
    using value_type = T;
    SecureAllocator() noexcept = default;
    template <class U>
    SecureAllocator(const SecureAllocator<U>&) noexcept {}  // NOLINT: converting, as allocators do

    [[nodiscard]] T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(secureAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { secureFree(p, n * sizeof(T)); }

    template <class U>
    friend bool operator==(const SecureAllocator&, const SecureAllocator<U>&) noexcept {
        return true;
    }
};

}  // namespace orlim::crypto
