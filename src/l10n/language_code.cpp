// SPDX-License-Identifier: MIT
#include "l10n/language_code.h"

#include <array>
#include <utility>

namespace orlim {

QString canonicalLanguageCode(const QString& code) {
    // QLocale knows these three as well, but it also folds "no", "tl", "sh" and "mo" into other
    // languages and turns unknown codes into "C"; the settings must keep those as the user gave
    // them, so only the registry's deprecated two-letter codes are rewritten here.
    static constexpr std::array<std::pair<char16_t const*, char16_t const*>, 3> kDeprecated{{
        {u"iw", u"he"},
        {u"in", u"id"},
        {u"ji", u"yi"},
    }};
    for (const auto& [old, preferred] : kDeprecated) {
        if (code == QStringView(old)) return QString::fromUtf16(preferred);
    }
    return code;
}

QString languageCodeOfTag(const QString& tag) {
    qsizetype cut = tag.size();
    for (qsizetype i = 0; i < tag.size(); ++i) {
        if (tag[i] == u'-' || tag[i] == u'_') {
            cut = i;
            break;
        }
    }
    return canonicalLanguageCode(tag.left(cut).toLower());
}

const QStringList& supportedLanguageCodes() {
    static const QStringList codes{QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ko"),
                                   QStringLiteral("th"), QStringLiteral("zh")};
    return codes;
}

}  // namespace orlim
