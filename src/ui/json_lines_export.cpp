// SPDX-License-Identifier: MIT
#include "ui/json_lines_export.h"

#include <string_view>

#include "core/crypto/encoding.h"
#include "core/models/json_line.h"

namespace orlim {

// Builds the JSON Lines text in one pass, choosing for the whole list between partial keys,
// hex-encoded here from the raw bytes, and the key text each row already gives.
TsvExport::Text JsonLinesExport::build(const ResultVector& rows, bool partial) {
    TsvExport::Text out;
    // One allocation for the largest lines (an Ethereum line is about 150 bytes).
    out.reserve(rows.size() * 160);
    crypto::Secret<std::array<char, 64>> hex;
    for (const GeneratorResult& r : rows) {
        const GeneratorResult::Texts t = r.texts();
        // The one buffer serves all rows, so each row's digits must be copied into the output
        // before the next row overwrites them.
        if (partial) crypto::hexEncode(r.keyBytes(), hex.data());
        const auto parts = partial ? jsonLine(r.network(), t.address.view(), KeyMember::partialKey, {hex.data(), hex.size()})
                                   : jsonLine(r.network(), t.address.view(), KeyMember::key, t.privateKey.view());
        // Pieces are appended as raw bytes with no separator added, so any punctuation or line end
        // must come from the parts themselves.
        for (std::string_view part : parts) out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace orlim
