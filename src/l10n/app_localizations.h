// SPDX-License-Identifier: MIT
// The message catalogue: every language-dependent text of the interface, in five languages, and
// the rules that choose the language. QtCore only; the window fetches its texts from here by key.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "l10n/language_code.h"
#include "l10n/messages.h"  // generated from messages.tsv

namespace orlim {

class AppLocalizations;

/**
 * A loader in the shape toolkits with localization delegates expect: accepts exactly the five
 * languages and hands out their catalogue at once. The window itself does not register one;
 * Catalogue looks its texts up with lookupAppLocalizations directly.
 */
class AppLocalizationsDelegate {
public:
    constexpr AppLocalizationsDelegate() = default;

    /** True when the locale's canonical language code is one of the five; script and region
     *  are not looked at. */
    [[nodiscard]] bool isSupported(const QLocale& locale) const;
    /** The catalogue of lookupAppLocalizations(locale); throws as that does. */
    [[nodiscard]] std::unique_ptr<AppLocalizations> load(const QLocale& locale) const;
    /** A new loader object never causes a reload; only a change of language does. */
    [[nodiscard]] static constexpr bool shouldReload() { return false; }
};

/** The units formatDuration chooses from, smallest first. */
enum class DurationUnit { seconds, minutes, hours, days, years };

/**
 * The catalogue's interface. An implementation holds no state; each lookup makes a new one.
 * Texts are returned exactly as written, punctuation included: the full-width colons of the
 * Japanese and Chinese texts are meant.
 */
class AppLocalizations {
public:
    static constexpr AppLocalizationsDelegate delegate{};

    virtual ~AppLocalizations() = default;

    /** "en", "ja", "ko", "th" or "zh". */
    [[nodiscard]] virtual QString languageCode() const = 0;

    // Every text and composed message of the table messages.tsv, generated at build time.
#define ORLIM_L10N_DECLARE_TEXT(key) [[nodiscard]] virtual QString key() const = 0;
#define ORLIM_L10N_DECLARE_MESSAGE(key, params, args) [[nodiscard]] virtual QString key params const = 0;
    ORLIM_L10N_TEXT_KEYS(ORLIM_L10N_DECLARE_TEXT)
    ORLIM_L10N_MESSAGES(ORLIM_L10N_DECLARE_MESSAGE)
#undef ORLIM_L10N_DECLARE_MESSAGE
#undef ORLIM_L10N_DECLARE_TEXT

    /**
     * A duration in the language's words: the largest of seconds, minutes, hours, days and
     * (365-day) years in which the number is at least 1, with at most three significant digits
     * ("45 seconds", "3.2 hours", "1.2e9 years"). Infinite or NaN gives "∞"; negative counts as 0.
     */
    [[nodiscard]] QString formatDuration(double seconds) const;

    /**
     * A duration as the window reads it out: "less than a second", then at most two whole
     * units, the second one left out when it is 0 ("45 seconds", "3 hours 12 minutes",
     * "2 years 40 days"); from 100 years "about 71,000 years" (two significant digits, grouped
     * as the language writes numbers); from a million years "more than a million years".
     * Infinite or NaN gives "∞".
     */
    [[nodiscard]] QString readableDuration(double seconds) const;

    /**
     * A count as the language writes it: grouped ("89,000,000") below 10^15, above that as a
     * power of ten with two significant digits and a superscript exponent ("8.9 × 10⁴³").
     */
    [[nodiscard]] QString readableCount(double count) const;

    /**
     * The chance per key of a pattern as "1 in N": N as readableCount writes it from 10 on,
     * below that with one decimal where it has one ("1 in 1.4", "1 in 2", "1 in 16"), so a
     * 70 % chance never reads as a certainty. "—" for a pattern that can never match (p ≤ 0).
     */
    [[nodiscard]] QString readableOdds(double p) const;

protected:
    /** `n` with the unit's words; English alone has a singular, for `one`. */
    [[nodiscard]] QString durationIn(DurationUnit unit, const QString& n, bool one) const;

    AppLocalizations() = default;
    AppLocalizations(const AppLocalizations&) = default;
    AppLocalizations& operator=(const AppLocalizations&) = default;
};

/** A duration split into the number text and its unit; the languages only add the words. */
struct DurationParts {
    QString number;  // "45", "3.2", "0.5", "1.2e9": plain digits, '.' as the decimal point
    DurationUnit unit;
    bool isOne;  // the number reads exactly "1" (English uses the singular)
};

/** Splits a duration for formatDuration; nullopt for infinite or NaN. */
[[nodiscard]] std::optional<DurationParts> splitDuration(double seconds);

// One class per language; their definitions are generated from messages.tsv.
#define ORLIM_L10N_DECLARE_TEXT(key) [[nodiscard]] QString key() const override;
#define ORLIM_L10N_DECLARE_MESSAGE(key, params, args) [[nodiscard]] QString key params const override;
#define ORLIM_L10N_DECLARE_LANGUAGE(ClassName)                                                   \
    class ClassName final : public AppLocalizations {                                            \
    public:                                                                                      \
        [[nodiscard]] QString languageCode() const override;                                     \
        ORLIM_L10N_TEXT_KEYS(ORLIM_L10N_DECLARE_TEXT)                                            \
        ORLIM_L10N_MESSAGES(ORLIM_L10N_DECLARE_MESSAGE)                                          \
    };

ORLIM_L10N_DECLARE_LANGUAGE(AppLocalizationsEn)
ORLIM_L10N_DECLARE_LANGUAGE(AppLocalizationsJa)
ORLIM_L10N_DECLARE_LANGUAGE(AppLocalizationsKo)
ORLIM_L10N_DECLARE_LANGUAGE(AppLocalizationsTh)
ORLIM_L10N_DECLARE_LANGUAGE(AppLocalizationsZh)

#undef ORLIM_L10N_DECLARE_LANGUAGE
#undef ORLIM_L10N_DECLARE_MESSAGE
#undef ORLIM_L10N_DECLARE_TEXT

/**
 * The catalogue for a locale, chosen by its canonical language code alone: every Chinese locale,
 * traditional ones included, gets AppLocalizationsZh. Any other language is a programming error
 * and throws std::invalid_argument naming the locale.
 */
[[nodiscard]] std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale);

/**
 * The interface language: the saved locale alone when there is one, otherwise the system's
 * languages in order of preference (as QLocale::uiLanguages() lists them, "de-DE", "zh-Hant-TW",
 * "ja"); the first whose language is one of the five wins, script and region notwithstanding.
 * When none is, "en".
 */
[[nodiscard]] QString resolveLanguage(const std::optional<QString>& savedLocale,
                                      const QStringList& systemLanguages);

/**
 * The canonical code of the system's first preferred language when it is one of the five,
 * otherwise nullopt. The language dialog marks this option as the system default; unlike
 * resolveLanguage it never looks past the first entry.
 */
[[nodiscard]] std::optional<QString> systemCode(const QStringList& systemLanguages);

}  // namespace orlim
