// SPDX-License-Identifier: MIT
// Tells the user of a match while the window is in the background: the taskbar entry asks for
// attention and the desktop shows a notification. The key never leaves the window this way.
#pragma once

#include <chrono>
#include <optional>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

namespace orlim {

class Catalogue;
class RunController;
class SettingsNotifier;

class MatchNotifier : public QObject {
    Q_OBJECT
public:
    MatchNotifier(RunController& run, SettingsNotifier& settings, const Catalogue& catalogue,
                  QObject* parent = nullptr);

    /** The notification's title and text for the newest of `count` matches: network and address. */
    struct Notice {
        QString title, body;
    };
    [[nodiscard]] Notice noticeFor(int count, const QString& networkName, const QString& address) const;

    /** Whether the window counts as in the background; tests set it, the window asks the system. */
    void setBackgroundForTesting(std::optional<bool> background) { background_ = background; }
    /** The last notice given, for tests. */
    [[nodiscard]] const Notice& lastNotice() const { return last_; }

private:
    void onMatches(int count, const QString& networkName, const QString& address);
    [[nodiscard]] bool inBackground() const;

    SettingsNotifier& settings_;
    const Catalogue& catalogue_;
    std::optional<bool> background_;
    QElapsedTimer sinceLast_;
    Notice last_;
};

}  // namespace orlim
