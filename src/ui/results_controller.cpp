#include "ui/results_controller.h"

#include <QClipboard>
#include <QGuiApplication>

#include "core/crypto/self_check.h"
#include "core/state/state_scope.h"
#include "ui/qml_instance.h"
#include "ui/result_list_model.h"

namespace orlim {

ResultsController::ResultsController(StateScope& scope, QObject* parent)
    : QObject(parent), model_(std::make_unique<ResultListModel>(scope.resultsListProvider())) {
    QmlInstance<ResultsController>::set(this);
}

ResultsController::~ResultsController() { QmlInstance<ResultsController>::clear(this); }

ResultsController* ResultsController::create(QQmlEngine*, QJSEngine*) {
    return QmlInstance<ResultsController>::get();
}

QObject* ResultsController::list() const { return model_.get(); }

bool ResultsController::verifyPair(const QString& address, const QString& privateKey, int network) const {
    const auto n = networkAt(network);
    return n && crypto::rederivesTo(*n, address.toStdString(), privateKey.toStdString());
}

bool ResultsController::copyVerified(const QString& text, const QString& address, const QString& privateKey,
                                     int network) const {
    if (!verifyPair(address, privateKey, network)) return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

}  // namespace orlim
