// SPDX-License-Identifier: MIT
// The prefilter a device runs on each key's payload before anything goes back to the host.
#pragma once

#include <optional>
#include <vector>

#include "core/device/opencl_device.h"
#include "core/pattern/pattern.h"

namespace orlim::device {

/**
 * The payloads whose address may begin with one of `prefix`'s alternatives, as sorted disjoint
 * ranges: from Base58PrefixRanges for Base58Check addresses, from the hexadecimal digits (any
 * case: the checksum casing is the host's to check) for Ethereum's, from the 5-bit groups for
 * SegWit's. Nothing when ranges cannot tell (no prefix, a prefix of leading characters alone,
 * one the ranges would not help with): then the device returns every key and the host filters.
 * A payload in a range may still fail the exact filter; none outside one can pass it.
 */
[[nodiscard]] std::optional<std::vector<PayloadRange>> prefixPayloadRanges(Network network, const PatternSet& prefix);

}  // namespace orlim::device
