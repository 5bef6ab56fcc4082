// SPDX-License-Identifier: MIT
// Language codes as the catalogue and the settings store see them.
#pragma once

#include <QString>
#include <QStringList>

namespace orlim {

/**
 * The preferred form of a bare language code: the codes that the IANA language subtag registry
 * lists as deprecated and that platforms still report ("iw", "in", "ji") become their preferred
 * values ("he", "id", "yi"); every other code is returned unchanged, unknown ones included.
 */
[[nodiscard]] QString canonicalLanguageCode(const QString& code);

/**
 * The canonical language subtag of a locale tag such as "de-DE", "zh-Hant-TW", "pt_BR" or "ja":
 * the text before the first '-' or '_', in lower case. Script and region are dropped.
 */
[[nodiscard]] QString languageCodeOfTag(const QString& tag);

/** "en", "ja", "ko", "th", "zh": the interface languages, English first as the fallback. */
[[nodiscard]] const QStringList& supportedLanguageCodes();

}  // namespace orlim
