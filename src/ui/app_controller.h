// The window's single seam to the core: the state scope, settings and catalogue as QML sees them.
#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "core/difficulty/difficulty.h"
#include "core/difficulty/speed_meter.h"
#include "core/state/state_scope.h"

class QQmlEngine;
class QJSEngine;

namespace orlim {

class Catalogue;
class ResultListModel;

/**
 * The QML singleton `App`. Start-up makes the one instance with the scope and the catalogue
 * before any QML is loaded. Properties mirror the containers the screens watch; invokables are
 * the actions of the form, the cards, the dialogs and the export. The controller never opens a
 * dialog or shows a message itself: QML decides, from what these calls return.
 */
class AppController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    // Read anew on every change of language, so that bindings which call a composed message
    // (not only those that read a text) follow the language too.
    Q_PROPERTY(QObject* strings READ strings NOTIFY languageChanged)
    Q_PROPERTY(QObject* settings READ settings CONSTANT)
    Q_PROPERTY(QObject* results READ results CONSTANT)
    Q_PROPERTY(QStringList networkNames READ networkNames CONSTANT)
    Q_PROPERTY(int network READ network NOTIFY configChanged)
    Q_PROPERTY(QString prefix READ prefix NOTIFY configChanged)
    Q_PROPERTY(QString suffix READ suffix NOTIFY configChanged)
    Q_PROPERTY(QString contains READ contains NOTIFY configChanged)
    Q_PROPERTY(bool caseSensitive READ caseSensitive NOTIFY configChanged)
    Q_PROPERTY(int threadCount READ threadCount NOTIFY configChanged)
    Q_PROPERTY(QString leadingChars READ leadingChars NOTIFY configChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(qint64 totalHashes READ totalHashes NOTIFY totalHashesChanged)
    Q_PROPERTY(QString systemLanguage READ systemLanguage CONSTANT)
    Q_PROPERTY(QString difficultyText READ difficultyText NOTIFY estimateChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY estimateChanged)
    Q_PROPERTY(QString expectedTimeText READ expectedTimeText NOTIFY estimateChanged)
    Q_PROPERTY(double probability READ probability NOTIFY estimateChanged)
    Q_PROPERTY(QString probabilityText READ probabilityText NOTIFY estimateChanged)
    Q_PROPERTY(bool prefixImpossible READ prefixImpossible NOTIFY configChanged)
    Q_PROPERTY(bool suffixImpossible READ suffixImpossible NOTIFY configChanged)
    Q_PROPERTY(bool containsImpossible READ containsImpossible NOTIFY configChanged)
    Q_PROPERTY(bool exportBusy READ exportBusy NOTIFY exportBusyChanged)
    Q_PROPERTY(double exportProgress READ exportProgress NOTIFY exportProgressChanged)
public:
    AppController(StateScope& scope, Catalogue& catalogue, QStringList systemLanguages,
                  QObject* parent = nullptr);
    ~AppController() override;

    /** The instance QML gets; start-up sets it before loading the window. */
    static void setInstance(AppController* instance);
    static AppController* create(QQmlEngine* qml, QJSEngine* js);

    [[nodiscard]] QObject* strings() const;
    [[nodiscard]] QObject* settings() const;
    [[nodiscard]] QObject* results() const;
    [[nodiscard]] QStringList networkNames() const;
    [[nodiscard]] int network() const;
    [[nodiscard]] QString prefix() const;
    [[nodiscard]] QString suffix() const;
    [[nodiscard]] QString contains() const;
    [[nodiscard]] bool caseSensitive() const;
    [[nodiscard]] int threadCount() const;
    [[nodiscard]] QString leadingChars() const;
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] qint64 totalHashes() const;
    /** The canonical code of the system's first language when it is one we speak, else "". */
    [[nodiscard]] QString systemLanguage() const;
    /** Whether the field's text can never occur where the filter looks for it. */
    [[nodiscard]] bool prefixImpossible() const;
    [[nodiscard]] bool suffixImpossible() const;
    [[nodiscard]] bool containsImpossible() const;

    /** "1 in N" for the current pattern; "—" when it can never match. */
    [[nodiscard]] QString difficultyText() const;
    /** Keys per second: measured while a search runs, estimated for the workers before. */
    [[nodiscard]] QString speedText() const;
    /** How long a 50 % chance of a match takes at that speed. */
    [[nodiscard]] QString expectedTimeText() const;
    /** The chance that the keys checked so far hold at least one match. */
    [[nodiscard]] double probability() const;
    [[nodiscard]] QString probabilityText() const;

    /** Leading characters of the network at `index` ("1", "0x", "T"). */
    Q_INVOKABLE QString leadingCharsOf(int index) const;
    /** A fresh configuration from the three fields; network, case and workers unchanged. */
    Q_INVOKABLE void updateConfig(const QString& prefixField, const QString& suffix,
                                  const QString& contains);
    /** Chooses a network; returns the compatibility hint to show, or "" when there is none. */
    Q_INVOKABLE QString selectNetwork(int index, const QString& prefixField);
    Q_INVOKABLE void setCaseSensitive(bool value);
    Q_INVOKABLE void setThreadCount(int value);
    /** Start: clear, total 0, start the engine, running. Stop: stop the engine, not running. */
    Q_INVOKABLE void toggleStart();

    /** Re-derives the pair through libsecp256k1; false means it must not be used. */
    Q_INVOKABLE bool verifyPair(const QString& address, const QString& privateKey, int network) const;
    /** Puts `text` on the clipboard after verifying its pair; false (and nothing copied) if not. */
    Q_INVOKABLE bool copyVerified(const QString& text, const QString& address,
                                  const QString& privateKey, int network) const;

    /**
     * Builds the export text from everything held and starts re-deriving every pair in the
     * background; false when nothing is held.
     */
    Q_INVOKABLE bool prepareExport();
    /**
     * Writes the prepared text to the chosen file (".tsv" appended when missing) once every
     * pair has passed its check, without blocking: `exportBusy` holds meanwhile, and
     * `exportFinished` tells the end.
     */
    Q_INVOKABLE void writeExport(const QUrl& chosen);
    /** Drops a prepared or running export: its threads stop, its text is wiped, no file changes. */
    Q_INVOKABLE void cancelExport();
    /** A file was chosen and the export is being checked or written. */
    [[nodiscard]] bool exportBusy() const;
    /** The share of pairs checked so far, 0 to 1. */
    [[nodiscard]] double exportProgress() const;

    /** A language chosen in the dialog: the system's own removes the saved choice. */
    Q_INVOKABLE bool chooseLanguage(const QString& code);

Q_SIGNALS:
    void configChanged();
    void isRunningChanged();
    void totalHashesChanged();
    /** The interface language changed; QML re-runs its after-build checks. */
    void languageChanged();
    void estimateChanged();
    void exportBusyChanged();
    void exportProgressChanged();
    /** {"path": final path} on success, or {"path": ..., "error": reason}. */
    void exportFinished(const QVariantMap& result);

private:
    void applyLanguage();
    [[nodiscard]] double currentSpeed() const;
    [[nodiscard]] const VanityConfig& config() const;
    void storeConfig(VanityConfig next);

    StateScope& scope_;
    Catalogue& catalogue_;
    QStringList systemLanguages_;
    std::unique_ptr<ResultListModel> model_;
    QQmlEngine* qml_ = nullptr;
    struct ExportJob;
    void onExportChecked(std::uint64_t id);
    void finishExport(const QVariantMap& result);
    std::unique_ptr<ExportJob> exportJob_;
    std::uint64_t lastExportId_ = 0;
    QTimer exportProgress_;  // the progress is shown about ten times a second
    Difficulty difficulty_;
    SpeedMeter speed_;
    struct LastRun {
        Network network = Network::btc;
        int threadCount = 0;
        double keysPerSecond = 0;
    } lastRun_;
    QTimer speedTick_;  // the measured speed is refreshed about once a second
    QTimer totalTick_;  // the total changes every 100 keys; the window hears of it once a frame
};

}  // namespace orlim
