// SPDX-License-Identifier: MIT
#include "l10n/app_localizations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace orlim {

namespace {

// Chooses the interface language and turns counts, odds and durations into text. Locales and
// language tags are first reduced to a canonical code, which is checked against the supported list
// or picks the catalogue class. The number formatters are shared by the languages: they work out
// digits and units here and call the catalogue's virtual messages for the words. Durations have
// two forms, one number with up to three significant digits or whole units read out in pairs, and
// both get their unit words from durationIn.
QString languageCodeOf(const QLocale& locale) {
    // QLocale already maps the deprecated codes it parses ("iw" is Hebrew), so its code is the
    // preferred one; canonicalLanguageCode keeps the two paths in agreement all the same.
    return canonicalLanguageCode(QLocale::languageToCode(locale.language()));
}

/** v rounded to three significant digits. */
double roundToThreeDigits(double v) {
    // log10 of 0 is minus infinity, so zero must leave before the scale is computed.
    if (v <= 0) return 0;
    // The scale moves the third significant digit to the units place: for 59.98 the floor of log10
    // is 1, the scale is 10, and 599.8 rounds to 600, giving 60.
    const double scale = std::pow(10.0, 2 - std::floor(std::log10(v)));
    return std::round(v * scale) / scale;
}

/** Three significant digits, no trailing zeros, exponent written "1.2e9" rather than "1.2e+09". */
QString numberText(double v) {
    // The 'g' format drops trailing zeros and switches to an exponent from 1000 on, as three
    // digits no longer hold the number. QString::number ignores the locale, so the decimal point
    // is '.' in every language.
    QString text = QString::number(v, 'g', 3);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0) return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(u'-');
    // Removes the sign and then the padding, keeping at least one digit: "+09" becomes "9" and
    // "-05" becomes "5", whose minus is put back below.
    if (exponent.startsWith(u'+') || negative) exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith(u'0')) exponent.remove(0, 1);
    return mantissa + u'e' + (negative ? QStringLiteral("-") : QString()) + exponent;
}

}  // namespace

bool AppLocalizationsDelegate::isSupported(const QLocale& locale) const {
    return supportedLanguageCodes().contains(languageCodeOf(locale));
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const QLocale& locale) const {
    return lookupAppLocalizations(locale);
}

// Each call builds a new catalogue that the caller owns. These branches are separate from
// supportedLanguageCodes(), which isSupported consults; a language added there but not here would
// be reported as supported and still throw.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale) {
    const QString code = languageCodeOf(locale);
    if (code == u"en") return std::make_unique<AppLocalizationsEn>();
    if (code == u"ja") return std::make_unique<AppLocalizationsJa>();
    if (code == u"ko") return std::make_unique<AppLocalizationsKo>();
    if (code == u"th") return std::make_unique<AppLocalizationsTh>();
    if (code == u"zh") return std::make_unique<AppLocalizationsZh>();
    throw std::invalid_argument(
        "AppLocalizations: loading the message catalogue failed for the unsupported locale \"" +
        locale.name().toStdString() + "\"; only en, ja, ko, th and zh are supported");
}

QString resolveLanguage(const std::optional<QString>& savedLocale,
                        const QStringList& systemLanguages) {
    // A saved locale replaces the system list instead of heading it: if its language is not
    // supported, the result is the fallback, even when the system lists a supported one.
    const QStringList wanted = savedLocale ? QStringList{*savedLocale} : systemLanguages;
    for (const QString& tag : wanted) {
        const QString code = languageCodeOfTag(tag);
        if (supportedLanguageCodes().contains(code)) return code;
    }
    return supportedLanguageCodes().front();
}

std::optional<QString> systemCode(const QStringList& systemLanguages) {
    // front() needs at least one entry, so the empty list is handled first. For "de-DE", "ja" the
    // result is nullopt, although resolveLanguage would go on to "ja".
    if (systemLanguages.isEmpty()) return std::nullopt;
    const QString code = languageCodeOfTag(systemLanguages.front());
    if (!supportedLanguageCodes().contains(code)) return std::nullopt;
    return code;
}

std::optional<DurationParts> splitDuration(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    const double s = seconds > 0 ? seconds : 0;
    struct Unit {
        DurationUnit unit;
        double seconds;
    };
    static constexpr std::array<Unit, 5> kUnits{{
        {DurationUnit::seconds, 1},
        {DurationUnit::minutes, 60},
        {DurationUnit::hours, 60 * 60},
        {DurationUnit::days, 24 * 60 * 60},
        {DurationUnit::years, 365 * 24 * 60 * 60},
    }};
    // The largest unit whose number, as shown, is at least 1; below a second, seconds.
    Unit chosen = kUnits.front();
    for (auto it = kUnits.rbegin(); it != kUnits.rend(); ++it) {
        // Compares the rounded number, so the unit agrees with the text: 59.98 s is 0.99967
        // minutes, which rounds to 1, and reads as "1" minute rather than "60" seconds.
        if (roundToThreeDigits(s / it->seconds) >= 1) {
            chosen = *it;
            break;
        }
    }
    const QString number = numberText(s / chosen.seconds);
    // The singular is decided on the finished text, since the value behind "1" may be 0.99967.
    return DurationParts{number, chosen.unit, number == u"1"};
}

QString AppLocalizations::readableCount(double count) const {
    const QLocale locale(languageCode());
    // Below this limit the rounded count fits qint64 and a double still represents each whole
    // number exactly. Negative counts become 0.
    if (count < 1e15) return locale.toString(static_cast<qint64>(std::llround(std::max(count, 0.0))));
    int exponent = static_cast<int>(std::floor(std::log10(count)));
    // Keeps one decimal of the mantissa: 8.94e43 has exponent 43 and mantissa 8.94, which becomes
    // 8.9.
    double mantissa = std::round(count / std::pow(10.0, exponent) * 10) / 10;
    if (mantissa >= 10) {  // 9.96e20 rounds to 10.0
        mantissa /= 10;
        ++exponent;
    }
    static constexpr std::array<char16_t, 10> kSuperscripts{u'⁰', u'¹', u'²', u'³', u'⁴',
                                                            u'⁵', u'⁶', u'⁷', u'⁸', u'⁹'};
    QString power;
    // The exponent is at least 15 here, so its text has no minus sign and each character is a
    // digit that indexes the table.
    for (const QChar digit : QString::number(exponent))
        power += QChar(kSuperscripts[static_cast<std::size_t>(digit.digitValue())]);
    return locale.toString(mantissa, 'f', 1) + QStringLiteral(" × 10") + power;
}

QString AppLocalizations::readableOdds(double p) const {
    // Written as a negation so that NaN takes this path too.
    if (!(p > 0)) return QStringLiteral("—");
    const double n = 1.0 / p;
    // From 9.95 on, one decimal would round to 10.0, so readableCount takes over with whole
    // numbers. Below it, p = 0.7 gives n = 1.43, 14 tenths and "1.4"; p = 0.5 gives 20 tenths and
    // "2" without a decimal.
    if (n >= 9.95) return oneIn(readableCount(n));
    const double tenths = std::round(n * 10);
    return oneIn(QLocale(languageCode()).toString(tenths / 10, 'f', std::fmod(tenths, 10) == 0 ? 0 : 1));
}

QString AppLocalizations::readableDuration(double seconds) const {
    if (std::isnan(seconds) || std::isinf(seconds)) return QStringLiteral("∞");
    const double s = std::max(seconds, 0.0);
    constexpr double kMinute = 60, kHour = 3600, kDay = 86400, kYear = 365 * kDay;
    // This return also guarantees that the unit search below ends: with s at least 1, the seconds
    // entry always fits.
    if (s < 1) return lessThanASecond();
    if (s >= 1e6 * kYear) return moreThanAMillionYears();
    const QLocale locale(languageCode());
    if (s >= 100 * kYear) {
        const double years = s / kYear;
        // The scale is the place value of the second digit: 71,234 years gives 1000, and 71.234
        // rounds to 71, hence 71,000.
        const double scale = std::pow(10.0, std::floor(std::log10(years)) - 1);  // two digits
        return aboutYears(locale.toString(static_cast<qint64>(std::llround(years / scale) * scale)));
    }
    // A unit's text for a whole count: English alone has a singular.
    const auto unit = [&](DurationUnit u, qint64 n) { return durationIn(u, locale.toString(n), n == 1); };
    struct Unit {
        DurationUnit unit;
        double seconds;
    };
    static constexpr std::array<Unit, 5> kUnits{{{DurationUnit::years, kYear},
                                                 {DurationUnit::days, kDay},
                                                 {DurationUnit::hours, kHour},
                                                 {DurationUnit::minutes, kMinute},
                                                 {DurationUnit::seconds, 1}}};
    std::size_t i = 0;
    while (s < kUnits[i].seconds) ++i;
    // Both numbers are rounded down, so a unit is named only once it is complete: 59.9 s reads as
    // 59 seconds, where formatDuration shows 59.9.
    const auto whole = static_cast<qint64>(std::floor(s / kUnits[i].seconds));
    const QString first = unit(kUnits[i].unit, whole);
    // Seconds have no smaller unit; going on would read past the end of kUnits.
    if (i + 1 == kUnits.size()) return first;
    // What the first unit leaves over, in the next smaller unit: 11,520 s is 3 hours with 720 s
    // left, so 12 minutes. 10,830 s leaves 30 s, which is 0 minutes, and only the hours are shown.
    const auto rest = static_cast<qint64>(
        std::floor((s - static_cast<double>(whole) * kUnits[i].seconds) / kUnits[i + 1].seconds));
    return rest > 0 ? durationPair(first, unit(kUnits[i + 1].unit, rest)) : first;
}

QString AppLocalizations::formatDuration(double seconds) const {
    const auto parts = splitDuration(seconds);
    if (!parts) return QStringLiteral("∞");
    return durationIn(parts->unit, parts->number, parts->isOne);
}

QString AppLocalizations::durationIn(DurationUnit unit, const QString& n, bool one) const {
    switch (unit) {
    case DurationUnit::seconds: return one ? durationSecond(n) : durationSeconds(n);
    case DurationUnit::minutes: return one ? durationMinute(n) : durationMinutes(n);
    case DurationUnit::hours: return one ? durationHour(n) : durationHours(n);
    case DurationUnit::days: return one ? durationDay(n) : durationDays(n);
    case DurationUnit::years: return one ? durationYear(n) : durationYears(n);
    }
    // Reached only for a value outside the enumerators; the number then stands without a unit.
    return n;
}

}  // namespace orlim
