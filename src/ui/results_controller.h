// The matches as the result list sees them, and the checked copy of a pair.
#pragma once

#include <memory>

#include <QObject>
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

    /** Re-derives the pair through libsecp256k1; false means it must not be used. */
    Q_INVOKABLE bool verifyPair(const QString& address, const QString& privateKey, int network) const;
    /** Puts `text` on the clipboard after verifying its pair; false (and nothing copied) if not. */
    Q_INVOKABLE bool copyVerified(const QString& text, const QString& address,
                                  const QString& privateKey, int network) const;

private:
    std::unique_ptr<ResultListModel> model_;
};

}  // namespace orlim
