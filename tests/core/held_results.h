// SPDX-License-Identifier: MIT
// Results whose address begins with a chosen text, for tests of what the window holds and filters.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"
#include "core/models/network.h"

namespace orlim::test {

/**
 * Address bytes whose Base58Check address in `network` begins with `start`. The text is padded
 * with a middle digit and decoded: the checksum then moves the number by less than 2^32, which
 * changes the last six digits and carries at most once into the padding, never into `start`.
 */
inline std::array<std::uint8_t, 20> payloadBeginningWith(Network network, std::string_view start) {
    const NetworkInfo& info = networkInfo(network);
    if (info.addressText != AddressText::base58Check) throw std::invalid_argument("a Base58Check network only");
    for (std::size_t length : {34u, 33u}) {
        if (start.size() + 8 > length) continue;
        std::string padded(start);
        padded.resize(length, 'V');
        const auto bytes = crypto::base58Decode(padded);
        if (!bytes || bytes->size() != 25 || (*bytes)[0] != info.versionByte) continue;
        std::array<std::uint8_t, 20> payload{};
        std::copy(bytes->begin() + 1, bytes->begin() + 21, payload.begin());
        std::array<char, GeneratorResult::kMaxAddress> text;
        const std::string_view address(text.data(), crypto::addressText(network, payload, text));
        if (address.starts_with(start)) return payload;
    }
    throw std::invalid_argument("no address of the network begins with " + std::string(start));
}

/** A result of `network` whose address begins with `start`; its key is `key`, whatever it is. */
inline GeneratorResult resultBeginningWith(Network network, std::string_view start,
                                           std::span<const std::uint8_t, 32> key) {
    return GeneratorResult(payloadBeginningWith(network, start), key, network);
}

}  // namespace orlim::test
