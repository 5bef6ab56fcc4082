// SPDX-License-Identifier: MIT
// The owners of key material: every buffer that holds a key's bytes or text is one of these, so
// that no path can forget to wipe it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "core/crypto/secure_memory.h"
#include "core/crypto/secure_random.h"

namespace orlim::crypto {

/**
 * A fixed-size value that held a secret (a key, a batch of keys, a key's text), wiped wherever
 * it dies: on the stack, in a member or in a container. It is the value itself, so spans and
 * algorithms take it as they take the plain array.
 */
template <class T>
    requires std::is_trivially_copyable_v<T>
struct Secret : T {
    Secret() : T{} {}
    Secret(const T& value) : T(value) {}  // NOLINT: a plain value becomes owned as a secret
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    ~Secret() { secureWipe(std::span(reinterpret_cast<std::uint8_t*>(static_cast<T*>(this)), sizeof(T))); }
};

/** Bytes of a secret whose length varies: out of core dumps, wiped when freed or moved by growth. */
using SecretBytes = std::vector<std::uint8_t, SecureAllocator<std::uint8_t>>;
/** Text that holds keys (an export file, a line of them), likewise. */
using SecretText = std::vector<char, SecureAllocator<char>>;

}  // namespace orlim::crypto
