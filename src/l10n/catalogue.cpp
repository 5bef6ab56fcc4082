// SPDX-License-Identifier: MIT
#include "l10n/catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace orlim {

namespace {
/** The suffix of Qt's translation files for a catalogue language; Chinese is simplified. */
QString qtFileSuffix(const QString& code) {
    return code == u"zh" ? QStringLiteral("zh_CN") : code;
}
}  // namespace

Catalogue::Catalogue(QObject* parent)
    : CatalogueTexts(parent), current_(std::make_unique<AppLocalizationsEn>()) {}

Catalogue::~Catalogue() { removeQtTranslations(); }

void Catalogue::setLanguage(const QString& code) {
    auto next = lookupAppLocalizations(QLocale(code));
    const QString nextCode = next->languageCode();
    const bool textsChange = nextCode != current_->languageCode();
    if (nextCode != qtTranslationsFor_) installQtTranslations(nextCode);
    if (!textsChange) return;
    current_ = std::move(next);
    Q_EMIT languageChanged();
}

QStringList Catalogue::installedQtTranslations() const {
    QStringList names;
    for (const auto& t : translators_) names << QFileInfo(t->filePath()).completeBaseName();
    return names;
}

void Catalogue::installQtTranslations(const QString& languageCode) {
    removeQtTranslations();
    if (QCoreApplication::instance() == nullptr) return;  // nothing to install into yet
    qtTranslationsFor_ = languageCode;
    const QDir dir(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    for (const char* module : {"qtbase", "qtdeclarative"}) {
        // Only the exact file: QTranslator::load would otherwise strip "_th" and try "qtbase.qm".
        // Qt ships no Thai files; that language then simply keeps Qt's English texts.
        const QString path =
            dir.filePath(QLatin1String(module) + u'_' + qtFileSuffix(languageCode) + QStringLiteral(".qm"));
        if (!QFileInfo::exists(path)) continue;
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(path) && QCoreApplication::installTranslator(translator.get()))
            translators_.push_back(std::move(translator));
    }
}

void Catalogue::removeQtTranslations() {
    for (const auto& t : translators_) QCoreApplication::removeTranslator(t.get());
    translators_.clear();
    qtTranslationsFor_.clear();
}

}  // namespace orlim
