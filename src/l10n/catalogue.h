// SPDX-License-Identifier: MIT
// The catalogue of the current language as a QObject, so that the window can bind to its texts
// and redraw them all when the language changes.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "l10n/app_localizations.h"
#include "l10n/catalogue_texts.h"  // generated from messages.tsv

class QTranslator;

namespace orlim {

/**
 * Holds the AppLocalizations of the interface language and Qt's own translations for it. Every
 * text of the table is a property (and every composed message a method) of CatalogueTexts,
 * generated from the table, that notifies languageChanged; setLanguage swaps the catalogue.
 */
class Catalogue : public CatalogueTexts {
    Q_OBJECT
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)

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

    [[nodiscard]] QString languageCode() const { return current_->languageCode(); }
    Q_INVOKABLE QString formatDuration(double seconds) const { return current_->formatDuration(seconds); }
    [[nodiscard]] QString readableDuration(double seconds) const { return current_->readableDuration(seconds); }
    Q_INVOKABLE QString readableCount(double count) const { return current_->readableCount(count); }
    [[nodiscard]] QString readableOdds(double p) const { return current_->readableOdds(p); }

    /** The base names of the Qt translation files now installed, e.g. "qtbase_ja". */
    [[nodiscard]] QStringList installedQtTranslations() const;

protected:
    [[nodiscard]] const AppLocalizations& texts() const override { return *current_; }

private:
    void installQtTranslations(const QString& languageCode);
    void removeQtTranslations();

    std::unique_ptr<AppLocalizations> current_;
    QString qtTranslationsFor_;  // the language whose Qt translations were last installed
    std::vector<std::unique_ptr<QTranslator>> translators_;
};

}  // namespace orlim
