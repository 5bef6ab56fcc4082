// Start-up: open the preferences store, build the state scope around it, show the window.
#include <cstdio>
#include <memory>

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include "core/settings/settings_provider.h"
#include "core/state/state_scope.h"
#include "l10n/catalogue.h"
#include "ui/app_controller.h"

Q_IMPORT_QML_PLUGIN(OrlimPlugin)

namespace {

/**
 * A store that holds values for this run only. It stands in when the real one cannot be read,
 * so the program still runs with the defaults; nothing the user changes is kept then.
 */
class RunOnlyStore final : public orlim::PreferencesStore {
public:
    std::optional<bool> readBool(const QString& key) const override {
        const auto it = values_.find(key);
        return it == values_.end() ? std::nullopt : std::optional<bool>(it->second.toBool());
    }
    std::optional<QString> readString(const QString& key) const override {
        const auto it = values_.find(key);
        return it == values_.end() ? std::nullopt : std::optional<QString>(it->second.toString());
    }
    void writeBool(const QString& key, bool value) override { values_[key] = value; }
    void writeString(const QString& key, const QString& value) override { values_[key] = value; }
    void remove(const QString& key) override { values_.erase(key); }

private:
    std::map<QString, QVariant> values_;
};

}  // namespace

int main(int argc, char** argv) {
    // Orlim writes no file but the export (and its settings): no shader caches on disk from
    // Qt or the OpenGL driver either.
    qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1");
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    // The program takes no arguments; argv goes to Qt only for its own platform options.
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Orlim"));
    QGuiApplication::setApplicationName(QStringLiteral("Orlim"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orlim"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    std::unique_ptr<orlim::PreferencesStore> store;
    QString storeProblem;
    try {
        store = orlim::QSettingsStore::open();
    } catch (const orlim::StoreError& e) {
        storeProblem = QString::fromStdString(e.what());
        store = std::make_unique<RunOnlyStore>();
    }

    orlim::StateScope scope(store.get());
    orlim::Catalogue catalogue;
    orlim::AppController controller(scope, catalogue, QLocale::system().uiLanguages());
    orlim::AppController::setInstance(&controller);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("storeProblem"), storeProblem}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Orlim/qml/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    const int status = QGuiApplication::exec();
    scope.vanityEngineProvider().stop();
    return status;
}
