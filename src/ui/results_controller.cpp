// SPDX-License-Identifier: MIT
#include "ui/results_controller.h"

#include <QClipboard>
#include <QGuiApplication>

#include "core/crypto/self_check.h"
#include "core/crypto/split_key.h"
#include "core/crypto/split_key_file.h"
#include "core/state/state_scope.h"
#include "ui/qml_instance.h"
#include "ui/result_list_model.h"

namespace orlim {

// Serves the match list to QML and guards the copying of its pairs. A copy first re-derives the
// address from the key, and only a pair that passes reaches the clipboard. Copied key text is also
// remembered and starts a single-shot timer, which clears the clipboard if it still holds that
// text. The constructor registers the object as the QML instance, so it must run before QML asks
// for the singleton.
ResultsController::ResultsController(StateScope& scope, QObject* parent)
    : QObject(parent), scope_(scope), model_(std::make_unique<ResultListModel>(scope.resultsListProvider())) {
    forgetKey_.setSingleShot(true);
    forgetKey_.setInterval(std::chrono::seconds(60));
    connect(&forgetKey_, &QTimer::timeout, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->text() == copiedKey_) clipboard->clear();
        copiedKey_.fill(u'\0');
        copiedKey_.clear();
    });
    QmlInstance<ResultsController>::set(this);
}

ResultsController::~ResultsController() { QmlInstance<ResultsController>::clear(this); }

ResultsController* ResultsController::create(QQmlEngine*, QJSEngine*) {
    return QmlInstance<ResultsController>::get();
}

QObject* ResultsController::list() const { return model_.get(); }

bool ResultsController::verifyPair(const QString& address, const QString& privateKey, int network,
                                   bool partial) const {
    const auto n = networkAt(network);
    // A number that names no network fails the check instead of reaching the derivation.
    if (!n) return false;
    if (!partial) return crypto::rederivesTo(*n, address.toStdString(), privateKey.toStdString());
    const auto& p = scope_.resultsListProvider().partialFor();
    crypto::PrivateKey s;
    // The order matters: without a held P there is nothing to add to, and s is used only once its
    // hex has parsed.
    return p && crypto::parseKeyHex(privateKey.toStdString(), s) &&
           crypto::splitKeyRederivesTo(*n, *p, address.toStdString(), s);
}

bool ResultsController::copyVerified(const QString& text, const QString& address, const QString& privateKey,
                                     int network, bool partial) {
    if (!verifyPair(address, privateKey, network, partial)) return false;
    QGuiApplication::clipboard()->setText(text);
    // An address may stay for as long as the user likes; a key, or part of one, may not linger
    // where every program can read it.
    if (!text.isEmpty() && privateKey.contains(text)) {
        copiedKey_ = text;
        // Copying another key restarts the countdown, so the newest one gets its full time and
        // replaces the text to compare with. Empty text never gets here, though every string
        // contains it.
        forgetKey_.start();
    }
    return true;
}

}  // namespace orlim
