// SPDX-License-Identifier: MIT
#include "ui/settings_controller.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>
#include <QWindow>

#include "core/settings/settings_provider.h"
#include "core/state/state_scope.h"
#include "core/version.h"
#include "l10n/catalogue.h"
#include "ui/about.h"
#include "ui/qml_instance.h"
#include "ui/window_placement.h"

namespace orlim {

// Ties the saved locale and the system's languages to the catalogue, and restores and records the
// window's place. The constructor and each stateChanged of the settings run applyLanguage, which
// resolves a code, gives it to the catalogue and emits languageChanged, the signal on which QML
// reads texts, marked language and font again. The controller must be built before QML asks for
// the singleton, since create only fetches the registered instance and stores the engine. Scope
// and catalogue are held by reference, so both must outlive it.
SettingsController::SettingsController(StateScope& scope, Catalogue& catalogue,
                                       QStringList systemLanguages, QObject* parent)
    : QObject(parent), scope_(scope), catalogue_(catalogue),
      systemLanguages_(std::move(systemLanguages)) {
    connect(&scope_.settingsProvider(), &SettingsNotifier::stateChanged, this,
            [this] { applyLanguage(); });
    applyLanguage();
    QmlInstance<SettingsController>::set(this);
}

SettingsController::~SettingsController() { QmlInstance<SettingsController>::clear(this); }

SettingsController* SettingsController::create(QQmlEngine* qml, QJSEngine*) {
    SettingsController* self = QmlInstance<SettingsController>::get();
    self->qml_ = qml;
    return self;
}

void SettingsController::applyLanguage() {
    const QString code = resolveLanguage(scope_.settingsProvider().state()->locale(), systemLanguages_);
    // Until create has stored an engine this never returns early, so the constructor's call sets
    // the catalogue even when the code already matches. Later, a settings change that leaves the
    // code alone stops here and QML re-reads nothing.
    if (code == catalogue_.languageCode() && qml_) return;
    catalogue_.setLanguage(code);
    if (qml_) qml_->retranslate();  // Qt's own controls speak the new language too
    Q_EMIT languageChanged();
}

QObject* SettingsController::strings() const { return &catalogue_; }
QObject* SettingsController::settings() const { return &scope_.settingsProvider(); }

QString SettingsController::systemLanguage() const {
    return systemCode(systemLanguages_).value_or(QString());
}

QString SettingsController::markedLanguage() const {
    const auto& saved = scope_.settingsProvider().state()->locale();
    if (saved) return resolveLanguage(saved, {});
    return systemCode(systemLanguages_).value_or(supportedLanguageCodes().front());
}

QString SettingsController::fontFamily() const {
    const QString code = catalogue_.languageCode();
    if (code == u"zh") return QStringLiteral("Noto Sans CJK SC");
    if (code == u"ja") return QStringLiteral("Noto Sans CJK JP");
    if (code == u"ko") return QStringLiteral("Noto Sans CJK KR");
    return QStringLiteral("Noto Sans");
}

QString SettingsController::version() { return QString::fromLatin1(kVersion); }

QStringList SettingsController::libraries() { return runtimeLibraries(); }

QString SettingsController::settingsFile() const {
    return QDir::toNativeSeparators(scope_.sharedPreferencesProvider().location());
}

bool SettingsController::chooseLanguage(const QString& code) {
    // With "de" as the system's language, choosing "de" requests an empty locale and choosing "ja"
    // requests "ja". If the system's language is not supported, systemLanguage() is empty and each
    // code is requested as it stands.
    return scope_.settingsProvider().requestLocale(code == systemLanguage() ? QString() : code);
}

void SettingsController::placeWindow(QWindow* window, QSize preferred) const {
    if (!window) return;
    QList<QRect> screens;
    // The primary screen goes in first because the list's order is all that tells openingGeometry
    // which one it is.
    if (QScreen* primary = QGuiApplication::primaryScreen()) screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) screens << screen->availableGeometry();
    const QRect place = openingGeometry(RememberedWindow::read(scope_.sharedPreferencesProvider()), screens,
                                        preferred, window->minimumSize());
    window->resize(place.size());
    // The frame's corner: X11 window managers put a window asked for at a position there, so a
    // position of the inside would come back lower by the title bar at every start.
    window->setFramePosition(place.topLeft());
}

void SettingsController::rememberWindow(QWindow* window) {
    if (!window || !window->isVisible() || window->windowStates() != Qt::WindowNoState) return;
    try {
        // The rectangle mixes the frame's corner with the size inside the frame. placeWindow
        // applies them the same way, so change both together or the window drifts or grows between
        // starts.
        RememberedWindow::write(scope_.sharedPreferencesProvider(), QRect(window->framePosition(), window->size()));
    } catch (const StoreError&) {
        // Remembering the window's place is a convenience: a store that refuses costs it alone.
    }
}

}  // namespace orlim
