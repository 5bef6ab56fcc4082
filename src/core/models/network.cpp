// SPDX-License-Identifier: MIT
#include "core/models/network.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "core/crypto/generators.h"

namespace orlim {

std::string_view name(Network n) noexcept { return networkInfo(n).code; }
std::string toString(Network n) { return "Network." + std::string(name(n)); }
std::string_view displayName(Network n) noexcept { return networkInfo(n).displayName; }
std::string_view shortName(Network n) noexcept {
    const std::string_view d = displayName(n);
    return d.substr(0, d.find(" ("));
}
std::string_view leadingChars(Network n) noexcept { return networkInfo(n).leadingChars; }

std::vector<std::string> compatibleChains(Network n) {
    const auto chains = networkInfo(n).compatibleChains;
    return {chains.begin(), chains.end()};
}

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
        if (i > 0) out += i + 1 == kNetworkCount ? last : separator;
        out += kNetworks[i].code;
    }
    return out;
}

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

VanityConfig VanityConfig::copyWith(Changes c) const {
    return VanityConfig(c.network.value_or(network_),
                        c.prefix ? std::move(*c.prefix) : prefix_, suffix_, contains_,
                        c.caseSensitive.value_or(caseSensitive_),
                        c.threadCount.value_or(threadCount_));
}

GeneratorResult::GeneratorResult(std::string_view address, std::span<const std::uint8_t, 32> key,
                                 Network network)
    : network_(network) {
    if (address.size() > kMaxAddress)
        throw std::length_error("GeneratorResult: text longer than any address");
    std::memcpy(address_.data(), address.data(), address.size());
    addressLen_ = static_cast<std::uint8_t>(address.size());
    std::memcpy(key_.data(), key.data(), key.size());
}

PrivateKeyText GeneratorResult::privateKey() const { return crypto::keyText(network_, key_); }

std::size_t GeneratorResult::hashCode() const noexcept {
    const std::hash<std::string_view> h;
    const std::string_view keyBytes(reinterpret_cast<const char*>(key_.data()), key_.size());
    return h(address()) ^ h(keyBytes) ^ std::hash<int>{}(static_cast<int>(network_));
}

}  // namespace orlim
