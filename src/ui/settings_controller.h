// SPDX-License-Identifier: MIT
// The window's settings and language: the catalogue's texts, the saved settings, the choice of
// interface language.
#pragma once

#include <QObject>
#include <QSize>
#include <QStringList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace orlim {

class Catalogue;
class StateScope;

/**
 * The QML singleton `AppSettings`. Follows the saved locale and the system's languages into the
 * catalogue; QML reads every text through `strings`.
 */
class SettingsController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppSettings)
    QML_SINGLETON
    // Read anew on every change of language, so that bindings which call a composed message
    // (not only those that read a text) follow the language too.
    Q_PROPERTY(QObject* strings READ strings NOTIFY languageChanged)
    Q_PROPERTY(QObject* settings READ settings CONSTANT)
    Q_PROPERTY(QString systemLanguage READ systemLanguage CONSTANT)
    Q_PROPERTY(QString markedLanguage READ markedLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY languageChanged)
    // For the About box.
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QStringList libraries READ libraries CONSTANT)
    Q_PROPERTY(QString settingsFile READ settingsFile CONSTANT)
public:
    SettingsController(StateScope& scope, Catalogue& catalogue, QStringList systemLanguages,
                       QObject* parent = nullptr);
    ~SettingsController() override;

    static SettingsController* create(QQmlEngine* qml, QJSEngine* js);

    [[nodiscard]] QObject* strings() const;
    [[nodiscard]] QObject* settings() const;
    /** The canonical code of the system's first language when it is one we speak, else "". */
    [[nodiscard]] QString systemLanguage() const;
    /**
     * The language the language dialog marks: a saved choice's language as the interface
     * resolves it (English for an empty or unknown code, as the interface then is), or without
     * one the system's first language when we speak it, else English.
     */
    [[nodiscard]] QString markedLanguage() const;

    /**
     * The window's font for the interface language: for Chinese, Japanese and Korean the Noto
     * Sans CJK face of that language (SC, JP, KR), so Han characters take the language's own
     * forms rather than those of the system's language; Noto Sans otherwise, with the system's
     * fallback supplying any script it lacks.
     */
    [[nodiscard]] QString fontFamily() const;

    /** The program's version, as project() in the top CMakeLists.txt sets it. */
    [[nodiscard]] static QString version();
    /** The libraries this run uses, each "name version" (see about.h). */
    [[nodiscard]] static QStringList libraries();
    /** The settings file; empty when this run keeps its settings in memory only. */
    [[nodiscard]] QString settingsFile() const;

    /** A language chosen in the dialog: the system's own removes the saved choice. */
    Q_INVOKABLE bool chooseLanguage(const QString& code);

    /**
     * Places `window` before it is first shown (see openingGeometry): where the user left it
     * while that lies on one of the screens there are now, otherwise at `preferred` made to fit
     * the primary screen.
     */
    Q_INVOKABLE void placeWindow(QWindow* window, QSize preferred) const;
    /**
     * Keeps the window's place (its frame's corner, which the window manager keeps when it is
     * given back) and size for the next start; a maximised or full-screen window leaves the
     * last ones kept.
     */
    Q_INVOKABLE void rememberWindow(QWindow* window);

Q_SIGNALS:
    /** The interface language changed; QML re-runs its after-build checks. */
    void languageChanged();

private:
    void applyLanguage();

    StateScope& scope_;
    Catalogue& catalogue_;
    QStringList systemLanguages_;
    QQmlEngine* qml_ = nullptr;
};

}  // namespace orlim
