// SPDX-License-Identifier: MIT
// The export as JSON Lines: one object a line, for programs that read results line by line.
#pragma once

#include "core/engine/vanity_engine.h"
#include "ui/tsv_export.h"

namespace orlim {

struct JsonLinesExport {
    /**
     * {"network":"btc","address":"1…","key":"5…"} and LF for each row, in order, and nothing
     * else: the format has no header line. The key is the one the TSV export writes; a partial
     * key goes in "partialKey" instead, as 64 hexadecimal digits.
     */
    [[nodiscard]] static TsvExport::Text build(const ResultVector& rows, bool partial = false);
};

}  // namespace orlim
