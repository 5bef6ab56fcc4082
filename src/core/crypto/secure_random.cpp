// SPDX-License-Identifier: MIT
#include "core/crypto/secure_random.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/random.h>

namespace orlim::crypto {

void fillRandom(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        done += static_cast<std::size_t>(got);
    }
}

void secureWipe(std::span<std::uint8_t> bytes) noexcept {
    if (bytes.empty()) return;
    std::memset(bytes.data(), 0, bytes.size());
    // The empty asm with the buffer as input keeps the store from being treated as dead.
    __asm__ __volatile__("" : : "r"(bytes.data()) : "memory");
}

}  // namespace orlim::crypto
