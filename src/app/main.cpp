// SPDX-License-Identifier: MIT
// Start-up: open the preferences store, build the state scope around it, show the window.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include "core/crypto/secure_memory.h"
#include "core/settings/settings_provider.h"
#include "core/state/state_scope.h"
#include "core/version.h"
#include "l10n/catalogue.h"
#include "ui/window_objects.h"

Q_IMPORT_QML_PLUGIN(OrlimPlugin)

int main(int argc, char** argv) {
    // Before any key exists: no core file, and no same-user process may read our memory.
    orlim::crypto::hardenProcess();
    // Orlim writes no file but the export (and its settings): no shader caches on disk from
    // Qt or the OpenGL driver either.
    qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1");
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    // The program takes no arguments; argv goes to Qt only for its own platform options. A
    // QApplication, not a QGuiApplication: the save dialog is Qt Widgets' (or the desktop's).
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orlim"));
    QApplication::setApplicationName(QStringLiteral("Orlim"));
    QApplication::setApplicationVersion(QString::fromLatin1(orlim::kVersion));
    // Ties the window to the installed desktop entry: its name and icon in the task bar, and
    // on Wayland the application id.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(orlim::kAppId));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(orlim::kAppId),
                                                 QIcon(QStringLiteral(":/qt/qml/Orlim/assets/logo.png"))));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    std::unique_ptr<orlim::PreferencesStore> store;
    QString storeProblem;
    try {
        store = orlim::QSettingsStore::open();
    } catch (const orlim::StoreError& e) {
        storeProblem = QString::fromStdString(e.what());
        // Defaults for this run only; nothing the user changes is kept then.
        store = std::make_unique<orlim::MemoryStore>();
    }

    orlim::StateScope scope(store.get());
    orlim::Catalogue catalogue;
    orlim::WindowObjects objects(scope, catalogue, QLocale::system().uiLanguages());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("storeProblem"), storeProblem}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Orlim/qml/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    const int status = QApplication::exec();
    scope.vanityEngineProvider().stop();
    return status;
}
