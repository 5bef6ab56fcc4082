// SPDX-License-Identifier: MIT
// The matches as the result list sees them, and the checked copy of a pair.
#pragma once

#include <memory>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace orlim {

class ResultListModel;
class StateScope;

/** The QML singleton `Results`: the list of matches and what a card may do with a pair. */
class ResultsController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Results)
    QML_SINGLETON
    Q_PROPERTY(QObject* list READ list CONSTANT)
public:
    explicit ResultsController(StateScope& scope, QObject* parent = nullptr);
    ~ResultsController() override;

    static ResultsController* create(QQmlEngine* qml, QJSEngine* js);

    [[nodiscard]] QObject* list() const;

    /**
     * Re-derives the pair through libsecp256k1; false means it must not be used. A partial key
     * s is checked as P + s·G, for the P the held results were searched with.
     */
    Q_INVOKABLE bool verifyPair(const QString& address, const QString& privateKey, int network,
                                bool partial = false) const;
    /**
     * Puts `text` on the clipboard after verifying its pair; false (and nothing copied) if not.
     * Text taken from the private key is cleared from the clipboard again after a minute,
     * unless something else has been copied meanwhile.
     */
    Q_INVOKABLE bool copyVerified(const QString& text, const QString& address, const QString& privateKey,
                                  int network, bool partial = false);

    /** How long a copied key stays on the clipboard: a minute; tests shorten it. */
    void setClipboardKeyLifetime(std::chrono::milliseconds lifetime) { forgetKey_.setInterval(lifetime); }

private:
    StateScope& scope_;
    std::unique_ptr<ResultListModel> model_;
    QTimer forgetKey_;
    QString copiedKey_;  // what to clear when the timer fires, if the clipboard still holds it
};

}  // namespace orlim
