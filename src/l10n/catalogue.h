// The catalogue of the current language as a QObject, so that the window can bind to its texts
// and redraw them all when the language changes.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "l10n/app_localizations.h"

class QTranslator;

namespace orlim {

/**
 * Holds the AppLocalizations of the interface language and Qt's own translations for it. Every
 * text is a property that notifies languageChanged; setLanguage swaps the catalogue.
 */
class Catalogue : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
    Q_PROPERTY(QString appTitle READ appTitle NOTIFY languageChanged)
    Q_PROPERTY(QString exportTsv READ exportTsv NOTIFY languageChanged)
    Q_PROPERTY(QString settings READ settings NOTIFY languageChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString network READ network NOTIFY languageChanged)
    Q_PROPERTY(QString prefix READ prefix NOTIFY languageChanged)
    Q_PROPERTY(QString suffix READ suffix NOTIFY languageChanged)
    Q_PROPERTY(QString contains READ contains NOTIFY languageChanged)
    Q_PROPERTY(QString caseSensitive READ caseSensitive NOTIFY languageChanged)
    Q_PROPERTY(QString threadCount READ threadCount NOTIFY languageChanged)
    Q_PROPERTY(QString start READ start NOTIFY languageChanged)
    Q_PROPERTY(QString stop READ stop NOTIFY languageChanged)
    Q_PROPERTY(QString found READ found NOTIFY languageChanged)
    Q_PROPERTY(QString totalChecked READ totalChecked NOTIFY languageChanged)
    Q_PROPERTY(QString noAddressesFound READ noAddressesFound NOTIFY languageChanged)
    Q_PROPERTY(QString addressLabel READ addressLabel NOTIFY languageChanged)
    Q_PROPERTY(QString privateKey READ privateKey NOTIFY languageChanged)
    Q_PROPERTY(QString privateKeyWif READ privateKeyWif NOTIFY languageChanged)
    Q_PROPERTY(QString copied READ copied NOTIFY languageChanged)
    Q_PROPERTY(QString showQrCode READ showQrCode NOTIFY languageChanged)
    Q_PROPERTY(QString close READ close NOTIFY languageChanged)
    Q_PROPERTY(QString noAddressesToExport READ noAddressesToExport NOTIFY languageChanged)
    Q_PROPERTY(QString exportedTo READ exportedTo NOTIFY languageChanged)
    Q_PROPERTY(QString selectLanguage READ selectLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString systemDefault READ systemDefault NOTIFY languageChanged)
    Q_PROPERTY(QString securityWarningTitle READ securityWarningTitle NOTIFY languageChanged)
    Q_PROPERTY(QString securityWarningIntro READ securityWarningIntro NOTIFY languageChanged)
    Q_PROPERTY(QString securityWarningPrompt READ securityWarningPrompt NOTIFY languageChanged)
    Q_PROPERTY(QString securityBullet1 READ securityBullet1 NOTIFY languageChanged)
    Q_PROPERTY(QString securityBullet2 READ securityBullet2 NOTIFY languageChanged)
    Q_PROPERTY(QString securityBullet3 READ securityBullet3 NOTIFY languageChanged)
    Q_PROPERTY(QString securityBullet4 READ securityBullet4 NOTIFY languageChanged)
    Q_PROPERTY(QString dontShowAgain READ dontShowAgain NOTIFY languageChanged)
    Q_PROPERTY(QString iUnderstand READ iUnderstand NOTIFY languageChanged)
    Q_PROPERTY(QString exportFailed READ exportFailed NOTIFY languageChanged)
    Q_PROPERTY(QString selfCheckFailed READ selfCheckFailed NOTIFY languageChanged)
    Q_PROPERTY(QString settingsUnreadable READ settingsUnreadable NOTIFY languageChanged)
    Q_PROPERTY(QString exportChecking READ exportChecking NOTIFY languageChanged)
    Q_PROPERTY(QString difficulty READ difficulty NOTIFY languageChanged)
    Q_PROPERTY(QString speed READ speed NOTIFY languageChanged)
    Q_PROPERTY(QString expectedTime READ expectedTime NOTIFY languageChanged)
    Q_PROPERTY(QString probability READ probability NOTIFY languageChanged)
    Q_PROPERTY(QString impossiblePattern READ impossiblePattern NOTIFY languageChanged)

public:
    /** Starts with the English catalogue and no Qt translations; call setLanguage at start-up. */
    explicit Catalogue(QObject* parent = nullptr);
    ~Catalogue() override;

    /**
     * Makes `code` ("en", "ja", "ko", "th", "zh", or any tag of those languages) the interface
     * language: swaps the catalogue, replaces Qt's own "qtbase" and "qtdeclarative" translations
     * (none where Qt ships none, as for Thai) and emits languageChanged. The language already
     * in force emits nothing; its Qt translations are installed if they are not yet (the first
     * call with "en"). Another language throws std::invalid_argument and changes nothing.
     */
    void setLanguage(const QString& code);

    /** The catalogue in force, for C++ callers. */
    [[nodiscard]] const AppLocalizations& current() const noexcept { return *current_; }

    [[nodiscard]] QString languageCode() const { return current_->languageCode(); }
#define ORLIM_CATALOGUE_TEXT(key)                                                                \
    [[nodiscard]] QString key() const { return current_->key(); }
    ORLIM_L10N_TEXT_KEYS(ORLIM_CATALOGUE_TEXT)
#undef ORLIM_CATALOGUE_TEXT

    Q_INVOKABLE QString compatibilityHint(const QString& network, const QString& chains) const {
        return current_->compatibilityHint(network, chains);
    }
    Q_INVOKABLE QString formatDuration(double seconds) const {
        return current_->formatDuration(seconds);
    }

    /** The base names of the Qt translation files now installed, e.g. "qtbase_ja". */
    [[nodiscard]] QStringList installedQtTranslations() const;

Q_SIGNALS:
    void languageChanged();

private:
    void installQtTranslations(const QString& languageCode);
    void removeQtTranslations();

    std::unique_ptr<AppLocalizations> current_;
    QString qtTranslationsFor_;  // the language whose Qt translations were last installed
    std::vector<std::unique_ptr<QTranslator>> translators_;
};

}  // namespace orlim
