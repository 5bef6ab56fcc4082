// English texts of the message catalogue.
#include "l10n/app_localizations.h"

#include <array>

namespace orlim {

// Hands out the interface wording in English through one const method for each text; the bodies
// touch no member state, so a result depends just on the arguments. Catalogue creates this class
// in its constructor, so these texts apply until setLanguage picks another language. setLanguage
// compares the code "en" with the code of the current texts to decide whether they change, and
// builds Qt's translation file names from it, so it has to differ from the codes of the other
// languages. Most methods return a fixed literal, while compatibilityHint and formatDuration
// assemble theirs from arguments.
QString AppLocalizationsEn::languageCode() const { return QStringLiteral("en"); }

QString AppLocalizationsEn::appTitle() const {
    return QStringLiteral("Orlim - Vanity address generator");
}
QString AppLocalizationsEn::exportTsv() const { return QStringLiteral("Export TSV"); }
QString AppLocalizationsEn::settings() const { return QStringLiteral("Settings"); }
QString AppLocalizationsEn::language() const { return QStringLiteral("Language"); }
QString AppLocalizationsEn::network() const { return QStringLiteral("Network"); }
QString AppLocalizationsEn::prefix() const { return QStringLiteral("Prefix"); }
QString AppLocalizationsEn::suffix() const { return QStringLiteral("Suffix"); }
QString AppLocalizationsEn::contains() const { return QStringLiteral("Contains"); }
QString AppLocalizationsEn::caseSensitive() const { return QStringLiteral("Case Sensitive"); }
QString AppLocalizationsEn::threadCount() const { return QStringLiteral("Thread Count"); }
QString AppLocalizationsEn::start() const { return QStringLiteral("Start"); }
QString AppLocalizationsEn::stop() const { return QStringLiteral("Stop"); }
QString AppLocalizationsEn::found() const { return QStringLiteral("Found"); }
QString AppLocalizationsEn::totalChecked() const { return QStringLiteral("Total Checked"); }
QString AppLocalizationsEn::noAddressesFound() const {
    return QStringLiteral("No addresses found yet.");
}
QString AppLocalizationsEn::addressLabel() const { return QStringLiteral("Address"); }
QString AppLocalizationsEn::privateKey() const { return QStringLiteral("Private Key"); }
QString AppLocalizationsEn::privateKeyWif() const { return QStringLiteral("Private Key (WIF)"); }
QString AppLocalizationsEn::copied() const { return QStringLiteral("Copied"); }
QString AppLocalizationsEn::showQrCode() const { return QStringLiteral("Show QR Code"); }
QString AppLocalizationsEn::close() const { return QStringLiteral("Close"); }
QString AppLocalizationsEn::noAddressesToExport() const {
    return QStringLiteral("No addresses to export.");
}
// The target is not part of the text and there is no placeholder for it, so a caller that wants to
// show it has to append it.
QString AppLocalizationsEn::exportedTo() const { return QStringLiteral("Exported to"); }
QString AppLocalizationsEn::selectLanguage() const { return QStringLiteral("Select Language"); }
QString AppLocalizationsEn::systemDefault() const { return QStringLiteral("System Default"); }
QString AppLocalizationsEn::securityWarningTitle() const {
    return QStringLiteral("Security Warning");
}
// This is a promise to the user: it holds only while generating keys and addresses needs no
// network, and a change there means rewording the other languages too.
QString AppLocalizationsEn::securityWarningIntro() const {
    return QStringLiteral("This application generates cryptographic keys and addresses entirely offline.");
}
// Leads into the four bullets, which carry no bullet sign or number of their own, so the layout is
// left to the caller.
QString AppLocalizationsEn::securityWarningPrompt() const {
    return QStringLiteral("To ensure your safety:");
}
QString AppLocalizationsEn::securityBullet1() const {
    return QStringLiteral("Use in a secure, private environment.");
}
QString AppLocalizationsEn::securityBullet2() const {
    return QStringLiteral("Ensure no cameras or screen recording software are active.");
}
QString AppLocalizationsEn::securityBullet3() const {
    return QStringLiteral("Transmission and storage of exported data should be handled with extreme care.");
}
QString AppLocalizationsEn::securityBullet4() const {
    return QStringLiteral("It is recommended to store your data only on local, encrypted storage.");
}
QString AppLocalizationsEn::dontShowAgain() const { return QStringLiteral("Don't show again"); }
QString AppLocalizationsEn::iUnderstand() const { return QStringLiteral("I Understand"); }
QString AppLocalizationsEn::exportFailed() const { return QStringLiteral("Export failed"); }
QString AppLocalizationsEn::selfCheckFailed() const { return QStringLiteral("Internal check failed: this key does not match its address and was withheld"); }
QString AppLocalizationsEn::settingsUnreadable() const { return QStringLiteral("The saved settings could not be read, so the defaults are used for this run"); }
// Names an order of steps, so it stays true only while the export checks the keys before it
// writes.
QString AppLocalizationsEn::exportChecking() const { return QStringLiteral("Checking every key before writing the file"); }
QString AppLocalizationsEn::difficulty() const { return QStringLiteral("Difficulty"); }
QString AppLocalizationsEn::speed() const { return QStringLiteral("Speed"); }
// Left open so that a duration can follow: with "3 hours" from formatDuration it reads "50% chance
// in 3 hours".
QString AppLocalizationsEn::expectedTime() const { return QStringLiteral("50% chance in"); }
QString AppLocalizationsEn::probability() const { return QStringLiteral("Probability"); }
QString AppLocalizationsEn::impossiblePattern() const {
    return QStringLiteral("This pattern can never match");
}

// Joins the parts with + and not with numbered placeholders, so a percent sign in an argument is
// kept as it is. The chains arrive as one finished string, separators included; "A" and "B, C" end
// in "from A are also compatible with B, C".
QString AppLocalizationsEn::compatibilityHint(const QString& network, const QString& chains) const {
    return QStringLiteral("Private keys and public address from ") + network +
           QStringLiteral(" are also compatible with ") + chains;
}

QString AppLocalizationsEn::formatDuration(double seconds) const {
    // The unit from splitDuration is the index here, so both tables must keep its order, shortest
    // unit first; a missing last entry would compile and leave a null pointer.
    static constexpr std::array<const char*, 5> kSingular{"second", "minute", "hour", "day", "year"};
    static constexpr std::array<const char*, 5> kPlural{"seconds", "minutes", "hours", "days", "years"};
    const auto parts = splitDuration(seconds);
    // An empty result has no unit or number to read, so it has to be caught before parts is
    // dereferenced.
    if (!parts) return QStringLiteral("∞");
    const auto unit = static_cast<std::size_t>(parts->unit);
    // isOne picks the table and unit the word: number "3", unit 1 and isOne false give "3
    // minutes".
    return parts->number + u' ' + QLatin1String((parts->isOne ? kSingular : kPlural)[unit]);
}

}  // namespace orlim
