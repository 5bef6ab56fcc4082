// SPDX-License-Identifier: MIT
#include "core/models/network.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"

namespace orlim {

// Turns the constant network descriptors into names and lists, and converts a key pair between its
// raw bytes and its texts. The lookups read the descriptor table directly, so they keep no state
// of their own. A pair built from an address text is decoded to 20 bytes, then encoded again and
// compared with the input before its key is copied in. From then on the texts are rebuilt from the
// stored bytes on each request.
std::string_view name(Network n) noexcept { return networkInfo(n).code; }
std::string toString(Network n) { return "Network." + std::string(name(n)); }
std::string_view displayName(Network n) noexcept { return networkInfo(n).displayName; }
std::string_view shortName(Network n) noexcept {
    // Without " (" the search gives npos and substr keeps the whole name; in "Bitcoin SegWit
    // (BTC)" it gives 14, leaving "Bitcoin SegWit".
    const std::string_view d = displayName(n);
    return d.substr(0, d.find(" ("));
}
std::string_view leadingChars(Network n) noexcept { return networkInfo(n).leadingChars; }

std::vector<std::string> compatibleChains(Network n) {
    const auto chains = networkInfo(n).compatibleChains;
    return {chains.begin(), chains.end()};
}

// The match is exact and case-sensitive, and `out` keeps its old value when nothing matches.
bool parseNetwork(std::string_view text, Network& out) noexcept {
    for (const NetworkInfo& d : kNetworks) {
        if (d.code == text) {
            out = d.id;
            return true;
        }
    }
    return false;
}

std::string networkCodes(std::string_view separator, std::string_view last) {
    std::string out;
    for (std::size_t i = 0; i < kNetworkCount; ++i) {
        // The joiner goes before a code, so the first gets none. With four networks, indexes 1 and
        // 2 take `separator` and index 3 takes `last`.
        if (i > 0) out += i + 1 == kNetworkCount ? last : separator;
        out += kNetworks[i].code;
    }
    return out;
}

// Networks can share a chain name: btc and segwit both give "Bitcoin" for bip38, so it is listed
// once, at its first position.
std::vector<std::string_view> chainsEncryptedAs(EncryptedForm form) {
    std::vector<std::string_view> out;
    for (const NetworkInfo& d : kNetworks)
        if (d.encryptedForm == form && std::find(out.begin(), out.end(), d.chainName) == out.end())
            out.push_back(d.chainName);
    return out;
}

VanityConfig::VanityConfig(Network network, std::string prefix, std::string suffix,
                           std::string contains, bool caseSensitive, std::int64_t threadCount)
    : network_(network), prefix_(std::move(prefix)), suffix_(std::move(suffix)),
      contains_(std::move(contains)), caseSensitive_(caseSensitive), threadCount_(threadCount) {}

// An engaged but empty prefix still replaces the old one; only an absent optional keeps it.
VanityConfig VanityConfig::copyWith(Changes c) const {
    return VanityConfig(c.network.value_or(network_),
                        c.prefix ? std::move(*c.prefix) : prefix_, suffix_, contains_,
                        c.caseSensitive.value_or(caseSensitive_),
                        c.threadCount.value_or(threadCount_));
}

GeneratorResult::GeneratorResult(std::span<const std::uint8_t, 20> payload, std::span<const std::uint8_t, 32> key,
                                 Network network) noexcept
    : network_(network) {
    std::memcpy(payload_.data(), payload.data(), payload.size());
    std::memcpy(key_.data(), key.data(), key.size());
}

namespace {

/** The 20 bytes an address text carries, if it is one of the network's form; the text's exact spelling is checked after. */
std::optional<GeneratorResult::Payload> payloadOf(Network network, std::string_view address) {
    const NetworkInfo& info = networkInfo(network);
    GeneratorResult::Payload payload{};
    switch (info.addressText) {
    case AddressText::base58Check: {
        const auto bytes = crypto::base58Decode(address);
        // 25 bytes are one version byte, 20 payload bytes and four checksum bytes; the copy takes
        // indexes 1 to 20.
        if (!bytes || bytes->size() != 25 || (*bytes)[0] != info.versionByte) return std::nullopt;
        std::copy(bytes->begin() + 1, bytes->begin() + 21, payload.begin());
        return payload;
    }
    case AddressText::eip55Hex: {
        // 42 characters are "0x" plus 40 digits, two for each payload byte. Digit casing is left
        // to the constructor's text comparison.
        if (address.size() != 42 || !address.starts_with("0x")) return std::nullopt;
        const auto bytes = crypto::hexDecode(address.substr(2));
        if (!bytes || bytes->size() != payload.size()) return std::nullopt;
        std::copy(bytes->begin(), bytes->end(), payload.begin());
        return payload;
    }
    case AddressText::bech32: {
        const auto program = crypto::segwitAddressDecode(info.hrp, address);
        // The length test matters because a version 0 program may also have 32 bytes, which would
        // not fit the payload.
        if (!program || program->witnessVersion != info.versionByte || program->program.size() != payload.size())
            return std::nullopt;
        std::copy(program->program.begin(), program->program.end(), payload.begin());
        return payload;
    }
    }
    return std::nullopt;
}

}  // namespace

GeneratorResult::GeneratorResult(std::string_view address, std::span<const std::uint8_t, 32> key, Network network)
    : network_(network) {
    const auto payload = payloadOf(network, address);
    if (!payload) throw std::invalid_argument("GeneratorResult: not an address of the network");
    // This must precede the comparison below, since address() encodes from payload_ and network_.
    payload_ = *payload;
    // A text that decodes but is not the one the network writes (another casing, say) would
    // come back otherwise: the pair would not show what it was made from.
    if (this->address() != address) throw std::invalid_argument("GeneratorResult: not the address's own text");
    std::memcpy(key_.data(), key.data(), key.size());
}

AddressString GeneratorResult::address() const {
    AddressString a;
    a.length_ = static_cast<std::uint8_t>(crypto::addressText(network_, payload_, a.text_));
    return a;
}

PrivateKeyText GeneratorResult::privateKey() const { return crypto::keyText(network_, key_); }

GeneratorResult::Texts GeneratorResult::texts() const { return {displayName(network_), address(), privateKey()}; }

// Uses the same three fields as operator==, so equal pairs hash alike.
std::size_t GeneratorResult::hashCode() const noexcept {
    const std::hash<std::string_view> h;
    const std::string_view keyBytes(reinterpret_cast<const char*>(key_.data()), key_.size());
    const std::string_view payload(reinterpret_cast<const char*>(payload_.data()), payload_.size());
    return h(payload) ^ h(keyBytes) ^ std::hash<int>{}(static_cast<int>(network_));
}

}  // namespace orlim
// 32 + 20 + 1 = 53: holds only while the key's wrapper adds no bytes and no member needs padding.
static_assert(sizeof(orlim::GeneratorResult) == 53, "a held pair is its key, its address bytes and its network");
