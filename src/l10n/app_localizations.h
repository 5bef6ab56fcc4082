// The message catalogue: every language-dependent text of the interface, in five languages, and
// the rules that choose the language. QtCore only; the window fetches its texts from here by key.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "l10n/language_code.h"

/**
 * Every plain text key of the catalogue, grouped by the screen that shows it, followed by the
 * keys of the difficulty estimate, the export failure and the self-check. X(key) is applied to each. The per-language
 * classes and the Catalogue use it so that adding a key is one line here plus one per language.
 */
#define ORLIM_L10N_TEXT_KEYS(X)                                                                  \
    X(appTitle)                                                                                  \
    X(exportTsv)                                                                                 \
    X(settings)                                                                                  \
    X(language)                                                                                  \
    X(network)                                                                                   \
    X(prefix)                                                                                    \
    X(suffix)                                                                                    \
    X(contains)                                                                                  \
    X(caseSensitive)                                                                             \
    X(threadCount)                                                                               \
    X(start)                                                                                     \
    X(stop)                                                                                      \
    X(found)                                                                                     \
    X(totalChecked)                                                                              \
    X(noAddressesFound)                                                                          \
    X(addressLabel)                                                                              \
    X(privateKey)                                                                                \
    X(privateKeyWif)                                                                             \
    X(copied)                                                                                    \
    X(showQrCode)                                                                                \
    X(close)                                                                                     \
    X(noAddressesToExport)                                                                       \
    X(exportedTo)                                                                                \
    X(selectLanguage)                                                                            \
    X(systemDefault)                                                                             \
    X(securityWarningTitle)                                                                      \
    X(securityWarningIntro)                                                                      \
    X(securityWarningPrompt)                                                                     \
    X(securityBullet1)                                                                           \
    X(securityBullet2)                                                                           \
    X(securityBullet3)                                                                           \
    X(securityBullet4)                                                                           \
    X(dontShowAgain)                                                                             \
    X(iUnderstand)                                                                               \
    X(exportFailed)                                                                              \
    X(difficulty)                                                                                \
    X(speed)                                                                                     \
    X(expectedTime)                                                                              \
    X(probability)                                                                               \
    X(impossiblePattern)                                                                         \
    X(selfCheckFailed)                                                                           \
    X(settingsUnreadable)                                                                        \
    X(exportChecking)

namespace orlim {

class AppLocalizations;

/**
 * The loader the window registers for its language: accepts exactly the five languages and
 * hands out their catalogue at once, so the first frame already has its texts.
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

    // Title bar and settings menu.
    [[nodiscard]] virtual QString appTitle() const = 0;
    [[nodiscard]] virtual QString exportTsv() const = 0;
    [[nodiscard]] virtual QString settings() const = 0;
    [[nodiscard]] virtual QString language() const = 0;
    // Configuration form.
    [[nodiscard]] virtual QString network() const = 0;
    [[nodiscard]] virtual QString prefix() const = 0;
    [[nodiscard]] virtual QString suffix() const = 0;
    [[nodiscard]] virtual QString contains() const = 0;
    [[nodiscard]] virtual QString caseSensitive() const = 0;
    [[nodiscard]] virtual QString threadCount() const = 0;
    [[nodiscard]] virtual QString start() const = 0;
    [[nodiscard]] virtual QString stop() const = 0;
    // Statistics line, result list and cards, QR dialog.
    [[nodiscard]] virtual QString found() const = 0;
    [[nodiscard]] virtual QString totalChecked() const = 0;
    [[nodiscard]] virtual QString noAddressesFound() const = 0;
    [[nodiscard]] virtual QString addressLabel() const = 0;
    [[nodiscard]] virtual QString privateKey() const = 0;
    [[nodiscard]] virtual QString privateKeyWif() const = 0;
    [[nodiscard]] virtual QString copied() const = 0;
    [[nodiscard]] virtual QString showQrCode() const = 0;
    [[nodiscard]] virtual QString close() const = 0;
    // Export.
    [[nodiscard]] virtual QString noAddressesToExport() const = 0;
    [[nodiscard]] virtual QString exportedTo() const = 0;
    [[nodiscard]] virtual QString exportFailed() const = 0;
    /** A result failed its independent re-derivation and was not used. */
    [[nodiscard]] virtual QString selfCheckFailed() const = 0;
    /** The preferences store could not be read at start; the defaults are in use. */
    [[nodiscard]] virtual QString settingsUnreadable() const = 0;
    /** Shown with the progress while every exported pair is re-derived before the write. */
    [[nodiscard]] virtual QString exportChecking() const = 0;
    // Language dialog.
    [[nodiscard]] virtual QString selectLanguage() const = 0;
    [[nodiscard]] virtual QString systemDefault() const = 0;
    // Security warning dialog.
    [[nodiscard]] virtual QString securityWarningTitle() const = 0;
    [[nodiscard]] virtual QString securityWarningIntro() const = 0;
    [[nodiscard]] virtual QString securityWarningPrompt() const = 0;
    [[nodiscard]] virtual QString securityBullet1() const = 0;
    [[nodiscard]] virtual QString securityBullet2() const = 0;
    [[nodiscard]] virtual QString securityBullet3() const = 0;
    [[nodiscard]] virtual QString securityBullet4() const = 0;
    [[nodiscard]] virtual QString dontShowAgain() const = 0;
    [[nodiscard]] virtual QString iUnderstand() const = 0;
    // Difficulty estimate of the configuration form.
    [[nodiscard]] virtual QString difficulty() const = 0;
    [[nodiscard]] virtual QString speed() const = 0;
    [[nodiscard]] virtual QString expectedTime() const = 0;
    [[nodiscard]] virtual QString probability() const = 0;
    [[nodiscard]] virtual QString impossiblePattern() const = 0;

    /**
     * The hint shown after a network with compatible chains is picked: `network` is the short
     * network name ("Ethereum"), `chains` the chain names already joined by ", ".
     */
    [[nodiscard]] virtual QString compatibilityHint(const QString& network,
                                                    const QString& chains) const = 0;

    /**
     * A duration in the language's words: the largest of seconds, minutes, hours, days and
     * (365-day) years in which the number is at least 1, with at most three significant digits
     * ("45 seconds", "3.2 hours", "1.2e9 years"). Infinite or NaN gives "∞"; negative counts as 0.
     */
    [[nodiscard]] virtual QString formatDuration(double seconds) const = 0;

protected:
    AppLocalizations() = default;
    AppLocalizations(const AppLocalizations&) = default;
    AppLocalizations& operator=(const AppLocalizations&) = default;
};

/** The units formatDuration chooses from, smallest first. */
enum class DurationUnit { seconds, minutes, hours, days, years };

/** A duration split into the number text and its unit; the languages only add the words. */
struct DurationParts {
    QString number;  // "45", "3.2", "0.5", "1.2e9": plain digits, '.' as the decimal point
    DurationUnit unit;
    bool isOne;  // the number reads exactly "1" (English uses the singular)
};

/** Splits a duration for formatDuration; nullopt for infinite or NaN. */
[[nodiscard]] std::optional<DurationParts> splitDuration(double seconds);

// One class per language; the definitions live in app_localizations_<code>.cpp.
#define ORLIM_L10N_DECLARE_TEXT(key) [[nodiscard]] QString key() const override;
#define ORLIM_L10N_DECLARE_LANGUAGE(ClassName)                                                   \
    class ClassName final : public AppLocalizations {                                            \
    public:                                                                                      \
        [[nodiscard]] QString languageCode() const override;                                     \
        ORLIM_L10N_TEXT_KEYS(ORLIM_L10N_DECLARE_TEXT)                                            \
        [[nodiscard]] QString compatibilityHint(const QString& network,                          \
                                                const QString& chains) const override;           \
        [[nodiscard]] QString formatDuration(double seconds) const override;                     \
    };

ORLIM_L10N_DECLARE_LANGUAGE(AppLocalizationsEn)
ORLIM_L10N_DECLARE_LANGUAGE(AppLocalizationsJa)
ORLIM_L10N_DECLARE_LANGUAGE(AppLocalizationsKo)
ORLIM_L10N_DECLARE_LANGUAGE(AppLocalizationsTh)
ORLIM_L10N_DECLARE_LANGUAGE(AppLocalizationsZh)

#undef ORLIM_L10N_DECLARE_LANGUAGE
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
