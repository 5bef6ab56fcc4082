// SPDX-License-Identifier: MIT
#include "ui/match_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWindow>

#include "core/settings/settings_provider.h"
#include "l10n/catalogue.h"
#include "ui/run_controller.h"

namespace orlim {

namespace {
// A search with an easy pattern finds matches every moment; one notice in a while is enough.
constexpr std::chrono::seconds kQuietAfterNotice{10};
}  // namespace

MatchNotifier::MatchNotifier(RunController& run, SettingsNotifier& settings, const Catalogue& catalogue,
                             QObject* parent)
    : QObject(parent), settings_(settings), catalogue_(catalogue) {
    connect(&run, &RunController::matchesArrived, this, &MatchNotifier::onMatches);
}

MatchNotifier::Notice MatchNotifier::noticeFor(int count, const QString& networkName, const QString& address) const {
    Q_UNUSED(count);
    // The address and its network only: a notification is shown, kept and sometimes synced
    // by the desktop, out of this program's reach.
    return {catalogue_.matchFound(), catalogue_.labelled(networkName, address)};
}

bool MatchNotifier::inBackground() const {
    if (background_) return *background_;
    return QGuiApplication::applicationState() != Qt::ApplicationActive;
}

void MatchNotifier::onMatches(int count, const QString& networkName, const QString& address) {
    if (!settings_.notifyOnMatch() || !inBackground()) return;
    if (sinceLast_.isValid() && sinceLast_.elapsed() < std::chrono::milliseconds(kQuietAfterNotice).count()) return;
    sinceLast_.start();
    last_ = noticeFor(count, networkName, address);
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible()) w->alert(0);  // until the user comes back to it
    // The freedesktop notification service; where there is none, the taskbar alert stands alone.
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    notify << QStringLiteral("Orlim") << 0u << QString() << last_.title << last_.body << QStringList()
           << QVariantMap() << -1;
    (void)QDBusConnection::sessionBus().send(notify);  // no reply awaited: the window never waits
}

}  // namespace orlim
