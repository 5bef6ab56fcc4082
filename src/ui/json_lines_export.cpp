// SPDX-License-Identifier: MIT
#include "ui/json_lines_export.h"

#include <string_view>

#include "core/models/json_line.h"

namespace orlim {

TsvExport::Text JsonLinesExport::build(const ResultVector& rows) {
    TsvExport::Text out;
    // One allocation for the largest lines (an Ethereum line is about 150 bytes).
    out.reserve(rows.size() * 160);
    for (const GeneratorResult& r : rows) {
        const GeneratorResult::Texts t = r.texts();
        for (std::string_view part : jsonLine(r.network(), t.address.view(), KeyMember::key, t.privateKey.view()))
            out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace orlim
