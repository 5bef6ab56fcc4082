// SPDX-License-Identifier: MIT
// Loads the real window with a settings file and system languages of the test's choosing.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings/settings_provider.h"
#include "core/state/state_scope.h"
#include "l10n/catalogue.h"
#include "ui/window_objects.h"

namespace orlim::test {

inline bool waitUntil(const std::function<bool()>& done, int limitMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) QTest::qWait(10);
    return done();
}

/**
 * Every warning of QML from the moment the first window loads: the engine's own (a misspelt
 * message key, a type error, a binding loop, a layout's complaint) and those that come while a
 * window goes away, after its engine can no longer report them. They still reach the log.
 */
class QmlWarnings {
public:
    static void install() {
        static const bool installed = [] {
            previous() = qInstallMessageHandler(&record);
            return true;
        }();
        (void)installed;
    }
    [[nodiscard]] static QStringList take() {
        QMutexLocker lock(&mutex());
        return std::exchange(list(), {});
    }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const auto isQmlUrl = [](const QString& s) {
            return s.startsWith(QLatin1String("qrc:/")) || s.startsWith(QLatin1String("file:/"));
        };
        const QLatin1String category(context.category ? context.category : "");
        if ((type == QtWarningMsg || type == QtCriticalMsg) &&
            (category == QLatin1String("qml") || category == QLatin1String("js") ||
             isQmlUrl(QString::fromUtf8(context.file ? context.file : "")) || isQmlUrl(message))) {
            QMutexLocker lock(&mutex());
            list().append(message);
        }
        if (previous()) previous()(type, context, message);
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QStringList& list() {
        static QStringList warnings;
        return warnings;
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
};

/** One run of the program: store, scope, catalogue, the window's objects and the loaded window. */
class Window {
public:
    Window(const QString& settingsFile, QStringList systemLanguages)
        : store_(QSettingsStore::open(settingsFile)), scope_(store_.get()),
          objects_(scope_, catalogue_, std::move(systemLanguages)) {
        // A misspelt message key, a binding loop or a type error shows nothing but a blank or
        // stale text: every such warning fails the test that caused it.
        QmlWarnings::install();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine_->load(QUrl(QStringLiteral("qrc:/qt/qml/Orlim/qml/Main.qml")));
        window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().value(0));
        if (window_) (void)QTest::qWaitForWindowExposed(window_);
    }
    ~Window() {
        scope_.vanityEngineProvider().stop();
        // The window goes first, with what it still runs as it goes.
        engine_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QStringList warnings = QmlWarnings::take();
        EXPECT_TRUE(warnings.isEmpty()) << "QML warnings:\n" << warnings.join(QLatin1Char('\n')).toStdString();
    }

    /** The QML warnings so far; a test that provokes one on purpose takes them. */
    [[nodiscard]] static QStringList takeQmlWarnings() { return QmlWarnings::take(); }
    [[nodiscard]] QQmlApplicationEngine& qmlEngine() { return *engine_; }

    [[nodiscard]] QQuickWindow* window() const { return window_; }
    [[nodiscard]] StateScope& scope() { return scope_; }
    [[nodiscard]] SearchController& search() { return objects_.search; }
    [[nodiscard]] RunController& run() { return objects_.run; }
    [[nodiscard]] ExportController& exporter() { return objects_.exporter; }
    [[nodiscard]] ResultsController& results() { return objects_.results; }
    [[nodiscard]] MatchNotifier& notifier() { return objects_.notifier; }
    [[nodiscard]] SplitKeyController& splitKey() { return objects_.splitKey; }
    [[nodiscard]] Catalogue& strings() { return catalogue_; }

    /** Any object of the window by objectName, in the object tree or the item tree. */
    [[nodiscard]] QObject* find(const QString& name) const { return findIn(window_, name); }
    [[nodiscard]] QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(find(name)); }
    /** The visible items of that name from the top of the window down (a list reuses and
     *  reorders its delegates, so the item tree's order is not the screen's). */
    [[nodiscard]] QList<QQuickItem*> visibleItems(const QString& name) const {
        QList<QQuickItem*> out;
        collect(rootItem(), name, out);
        std::stable_sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return out;
    }

    /** The visible control showing `text`, such as a button of a dialog that is not ours. */
    [[nodiscard]] QQuickItem* itemWithText(const QString& text) const {
        return withText(rootItem(), text);
    }

    [[nodiscard]] bool isOpen(const QString& popupName) const {
        QObject* p = find(popupName);
        return p && p->property("visible").toBool();
    }

    /** A left click in the middle of a visible item, as the user makes it. */
    /** `settleMs` lets animations and queued work run afterwards; 0 checks the click's own effect. */
    void click(QQuickItem* item, int settleMs = 20) {
        ASSERT_TRUE(item);
        const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // Move there first and give press and release their own moments, as a hand does; a
        // click fired in the same instant as the previous one is taken for a double click.
        QTest::mouseMove(window_, c.toPoint());
        QTest::mousePress(window_, Qt::LeftButton, {}, c.toPoint(), 5);
        QTest::mouseRelease(window_, Qt::LeftButton, {}, c.toPoint(), 5);
        if (settleMs) QTest::qWait(settleMs);
    }
    void click(const QString& name, int settleMs = 20) { click(item(name), settleMs); }

    /** Types into a field after giving it focus. */
    void type(const QString& fieldName, const QString& text) {
        QQuickItem* f = item(fieldName);
        ASSERT_TRUE(f);
        f->forceActiveFocus();
        for (QChar c : text) QTest::keyClick(window_, c.toLatin1());
    }

    /** Replaces a field's text as a user does: select all, type, leave with Tab. */
    void replaceText(QQuickItem* field, const QString& text) {
        ASSERT_TRUE(field);
        field->forceActiveFocus();
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        for (QChar c : text) QTest::keyClick(window_, c.toLatin1());
        QTest::keyClick(window_, Qt::Key_Tab);
    }

    /** The save dialog while it is open: Qt Widgets' own here, as no desktop offers one. */
    [[nodiscard]] static QFileDialog* saveDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }

    /**
     * Answers the open save dialog as a user does: types `nameOrPath` into its name field and
     * presses its accept button. A question that follows (replace the file?) gets `replace`.
     */
    static void saveAs(const QString& nameOrPath, QMessageBox::StandardButton replace = QMessageBox::No) {
        ASSERT_TRUE(waitUntil([] { return saveDialog() != nullptr; }));
        QFileDialog* d = saveDialog();
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(nameOrPath);
        // The question is modal and runs its own loop: answer it from a timer, which looks
        // again until it shows (a loaded machine may take a while) or a second has passed.
        answerQuestion(replace, ++saveCount(), 20);
        acceptButton(d)->click();
    }

    /** Answers the open folder dialog: types `path` and presses its accept button ("Choose"). */
    static void chooseFolder(const QString& path) { answerOpenDialog(path, QFileDialog::Directory); }

    /** Answers an open dialog of `mode`: types `path` and presses its accept button. */
    static void answerOpenDialog(const QString& path, QFileDialog::FileMode mode) {
        ASSERT_TRUE(waitUntil([] { return saveDialog() != nullptr; }));
        QFileDialog* d = saveDialog();
        ASSERT_EQ(d->fileMode(), mode);
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(path);
        auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(box);
        QPushButton* accept = box->button(QDialogButtonBox::Open);
        ASSERT_TRUE(accept);
        accept->click();
    }

    /** Answers the open file dialog that picks an existing file: types `path`, presses "Open". */
    static void openFile(const QString& path) { answerOpenDialog(path, QFileDialog::ExistingFile); }

    static int& saveCount() {
        static int count = 0;
        return count;
    }
    /** Answers the question of this save only: the looking stops once a newer save begins or
     *  the save dialog has closed without asking. */
    static void answerQuestion(QMessageBox::StandardButton answer, int save, int triesLeft) {
        QTimer::singleShot(50, [answer, save, triesLeft] {
            if (save != saveCount() || !saveDialog()) return;
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(answer)->click();
            else if (triesLeft > 0)
                answerQuestion(answer, save, triesLeft - 1);
        });
    }

    /** The dialog's accept button ("Save"). */
    [[nodiscard]] static QPushButton* acceptButton(QFileDialog* d) {
        auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        return box ? box->button(QDialogButtonBox::Save) : nullptr;
    }

private:
    [[nodiscard]] QQuickItem* rootItem() const {
        QQuickItem* c = window_->contentItem();
        return c->parentItem() ? c->parentItem() : c;
    }
    static QObject* findIn(QObject* root, const QString& name) {
        if (!root) return nullptr;
        if (root->objectName() == name) return root;
        for (QObject* c : root->children())
            if (QObject* f = findIn(c, name)) return f;
        if (auto* w = qobject_cast<QQuickWindow*>(root))
            if (QObject* f = findItem(w->contentItem()->parentItem() ? w->contentItem()->parentItem() : w->contentItem(), name)) return f;
        return nullptr;
    }
    static QObject* findItem(QQuickItem* root, const QString& name) {
        if (!root) return nullptr;
        if (root->objectName() == name) return root;
        for (QQuickItem* c : root->childItems())
            if (QObject* f = findItem(c, name)) return f;
        return nullptr;
    }
    static QQuickItem* withText(QQuickItem* root, const QString& text) {
        if (!root || !root->isVisible()) return nullptr;
        // Standard dialog buttons carry a mnemonic marker ("&Open").
        if (root->property("text").toString().remove(QLatin1Char('&')) == text &&
            root->metaObject()->indexOfSignal("clicked()") >= 0)
            return root;
        for (QQuickItem* c : root->childItems())
            if (QQuickItem* f = withText(c, text)) return f;
        return nullptr;
    }
    static void collect(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
        if (!root || !root->isVisible()) return;
        if (root->objectName() == name) out << root;
        for (QQuickItem* c : root->childItems()) collect(c, name, out);
    }

    std::unique_ptr<QSettingsStore> store_;
    StateScope scope_;
    Catalogue catalogue_;
    WindowObjects objects_;
    std::unique_ptr<QQmlApplicationEngine> engine_ = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow* window_ = nullptr;
};

}  // namespace orlim::test
