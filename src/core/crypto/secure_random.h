// SPDX-License-Identifier: MIT
// The operating system's secure random source, without any generator or pool of our own.
#pragma once

#include <cstdint>
#include <span>

namespace orlim::crypto {

/**
 * Fills `out` from getrandom(2) with as few system calls as the kernel allows: one for up to
 * 256 bytes, more only on a short read or EINTR, which are retried.
 * Throws std::system_error when the kernel refuses; nothing is retried or substituted then.
 */
void fillRandom(std::span<std::uint8_t> out);

/** Overwrites `bytes` in a way the optimiser may not drop, for buffers that held secrets. */
void secureWipe(std::span<std::uint8_t> bytes) noexcept;
/** The same for text that held a key. */
inline void secureWipe(std::span<char> text) noexcept {
    secureWipe({reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
}

}  // namespace orlim::crypto
