#include "l10n/app_localizations.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace orlim {

namespace {

QString languageCodeOf(const QLocale& locale) {
    // QLocale already maps the deprecated codes it parses ("iw" is Hebrew), so its code is the
    // preferred one; canonicalLanguageCode keeps the two paths in agreement all the same.
    return canonicalLanguageCode(QLocale::languageToCode(locale.language()));
}

/** v rounded to three significant digits. */
double roundToThreeDigits(double v) {
    if (v <= 0) return 0;
    const double scale = std::pow(10.0, 2 - std::floor(std::log10(v)));
    return std::round(v * scale) / scale;
}

/** Three significant digits, no trailing zeros, exponent written "1.2e9" rather than "1.2e+09". */
QString numberText(double v) {
    QString text = QString::number(v, 'g', 3);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0) return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(u'-');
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
    const QStringList wanted = savedLocale ? QStringList{*savedLocale} : systemLanguages;
    for (const QString& tag : wanted) {
        const QString code = languageCodeOfTag(tag);
        if (supportedLanguageCodes().contains(code)) return code;
    }
    return supportedLanguageCodes().front();
}

std::optional<QString> systemCode(const QStringList& systemLanguages) {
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
        if (roundToThreeDigits(s / it->seconds) >= 1) {
            chosen = *it;
            break;
        }
    }
    const QString number = numberText(s / chosen.seconds);
    return DurationParts{number, chosen.unit, number == u"1"};
}

QString AppLocalizations::formatDuration(double seconds) const {
    const auto parts = splitDuration(seconds);
    if (!parts) return QStringLiteral("∞");
    const QString& n = parts->number;
    const bool one = parts->isOne;
    switch (parts->unit) {
    case DurationUnit::seconds: return one ? durationSecond(n) : durationSeconds(n);
    case DurationUnit::minutes: return one ? durationMinute(n) : durationMinutes(n);
    case DurationUnit::hours: return one ? durationHour(n) : durationHours(n);
    case DurationUnit::days: return one ? durationDay(n) : durationDays(n);
    case DurationUnit::years: return one ? durationYear(n) : durationYears(n);
    }
    return n;
}

}  // namespace orlim
