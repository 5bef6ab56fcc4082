// SPDX-License-Identifier: MIT
// The real window, headless: start-up, warning, languages, the form, the results and the export.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QElapsedTimer>
#include <QSettings>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <map>

#include "core/crypto/generators.h"
#include "core/crypto/encrypted_keys.h"
#include "core/crypto/key_encryption.h"
#include "core/crypto/self_check.h"
#include "core/crypto/encoding.h"
#include "core/crypto/split_key.h"
#include "core/crypto/split_key_file.h"
#include "core/device/fault_seams.h"
#include "core/device/opencl_device.h"
#include "fresh_process.h"
#include "kernel_faults.h"
#include "test_support.h"
#include "ui/tsv_export.h"
#include "ui/window_placement.h"
#include "window_harness.h"

Q_IMPORT_QML_PLUGIN(OrlimPlugin)

using namespace orlim;
using orlim::test::tabFields;
using orlim::test::waitUntil;
using orlim::test::Window;

namespace {

const QStringList kEnglishSystem{QStringLiteral("en-US")};

class WindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString settingsFile() const { return dir.filePath(QStringLiteral("orlim.ini")); }
    void save(const QString& key, const QVariant& value) {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue(key, value);
    }
    std::unique_ptr<Window> open(QStringList system = kEnglishSystem) {
        auto w = std::make_unique<Window>(settingsFile(), std::move(system));
        EXPECT_TRUE(w->window());
        return w;
    }
    /** Dismisses the warning the way a user does, optionally ticking the box first. */
    static void acknowledgeWarning(Window& w, bool dontShowAgain) {
        ASSERT_TRUE(waitUntil([&] { return w.isOpen(QStringLiteral("securityDialog")); }));
        if (dontShowAgain) {
            // The box takes a click once the dialog stands open, as a user sees it enabled.
            ASSERT_TRUE(waitUntil([&] { return w.find(QStringLiteral("dontShowAgainBox"))->property("enabled").toBool(); }));
            w.click(QStringLiteral("dontShowAgainBox"));
            ASSERT_TRUE(w.find(QStringLiteral("dontShowAgainBox"))->property("checked").toBool());
        }
        w.click(QStringLiteral("iUnderstandButton"));
        ASSERT_TRUE(waitUntil([&] { return !w.isOpen(QStringLiteral("securityDialog")); }));
    }
    /** Opens the settings menu and chooses `item`, which opens `dialog`. */
    static void openFromMenu(Window& w, const QString& item, const QString& dialog) {
        w.click(QStringLiteral("settingsButton"));
        ASSERT_TRUE(waitUntil([&] { return w.isOpen(QStringLiteral("settingsMenu")); }));
        w.click(item);
        ASSERT_TRUE(waitUntil([&] { return w.isOpen(dialog); }));
    }
    static QString text(Window& w, const QString& name) { return w.find(name)->property("text").toString(); }
    /** Chooses `n` in the network box as a user does: by the name the list shows for it. */
    static void chooseNetwork(Window& w, Network n) {
        QObject* box = w.find(QStringLiteral("networkBox"));
        const std::string_view shown = displayName(n);
        const int index = box->property("model").toStringList().indexOf(
            QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
        ASSERT_GE(index, 0) << "the network box does not list " << shown;
        box->setProperty("currentIndex", index);
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index));
    }
    /** Opens the export menu and chooses `item` in it. */
    static void exportVia(Window& w, const QString& item) {
        w.click(QStringLiteral("exportButton"));
        ASSERT_TRUE(waitUntil([&] { return w.isOpen(QStringLiteral("exportMenu")); }));
        QTest::qWait(300);  // the menu's opening transition: its items are still moving
        w.click(item);
    }
    /** Starts a search with the form as it is and stops it once `keys` have been checked. */
    static void searchFor(Window& w, qint64 keys, int limitMs = 20000) {
        w.click(QStringLiteral("startButton"));
        ASSERT_TRUE(waitUntil([&] { return w.run().totalHashes() >= keys; }, limitMs));
        w.click(QStringLiteral("startButton"));
        ASSERT_FALSE(w.run().isRunning());
    }
    /** Starts a search and stops it once at least `matches` results match the form. */
    static void searchUntilMatches(Window& w, std::size_t matches) {
        w.click(QStringLiteral("startButton"));
        ASSERT_TRUE(waitUntil([&] { return w.scope().resultsListProvider().filteredSize() >= matches; }, 30000));
        w.click(QStringLiteral("startButton"));
        ASSERT_FALSE(w.run().isRunning());
    }
    /** Whether all of `item` can be seen: inside the page's view and the list's. */
    static bool inSight(Window& w, QQuickItem* item) {
        const auto sceneRect = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
        const QRectF r = sceneRect(item);
        return item->isVisible() && sceneRect(w.item(QStringLiteral("pageScroll"))).contains(r) &&
               sceneRect(w.item(QStringLiteral("resultList"))).contains(r);
    }
    /** The objectName of the item with the keyboard's focus, or of its nearest named ancestor. */
    static QString focusName(Window& w) {
        QString name;
        for (QQuickItem* it = w.window()->activeFocusItem(); it && name.isEmpty(); it = it->parentItem())
            name = it->objectName();
        return name;
    }
    /** Scrolls the page down to the list (it scrolls when the form and two cards do not fit)
     *  and the list to its newest card. */
    static void showNewestCards(Window& w) {
        QObject* page = w.find(QStringLiteral("pageScroll"));
        page->setProperty("contentY", page->property("contentHeight").toReal() - page->property("height").toReal());
        QMetaObject::invokeMethod(w.find(QStringLiteral("resultList")), "positionViewAtBeginning");
        QTest::qWait(50);
    }
};

/** An item's rectangle in the window. */
QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

/** A popup's rectangle in the window (its background's). */
QRectF popupRect(QObject* popup) {
    return sceneRect(popup->property("background").value<QQuickItem*>());
}

/** The scroll bars in sight below `root`. */
void collectScrollBars(QQuickItem* root, QList<QQuickItem*>& out) {
    if (!root->isVisible()) return;
    if (root->inherits("QQuickScrollBar") && root->opacity() > 0) out.append(root);
    for (QQuickItem* child : root->childItems()) collectScrollBars(child, out);
}

/** Turns the mouse wheel at `at` by one notch, down when `down`. */
void turnWheel(QQuickWindow* win, QPointF at, bool down) {
    QWheelEvent event(at, win->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(win, &event);
    QTest::qWait(1);
}

/** Drags `handle` by the mouse until its middle is at height `y` of the window. */
void dragTo(QQuickWindow* win, QQuickItem* handle, int y) {
    const QPoint grip = sceneRect(handle).center().toPoint();
    QTest::mousePress(win, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(win, QPoint(grip.x(), grip.y() + (y - grip.y()) * step / 10), 5);
    QTest::mouseRelease(win, Qt::LeftButton, {}, QPoint(grip.x(), y), 5);
    QTest::qWait(50);
}

/** Where a dialog shows its scroll bar, its texts keep a margin from it: lines that run to their
 *  end (Japanese, Chinese, Thai) touched it, or ran under a bar shown over them. */
void textKeepsClearOfTheScrollBar(QObject* dialog) {
    auto* content = dialog->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    QList<QQuickItem*> bars, texts;
    collectScrollBars(content, bars);
    const std::function<void(QQuickItem*)> collectTexts = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) texts << item;
        for (QQuickItem* child : item->childItems()) collectTexts(child);
    };
    collectTexts(content);
    for (QQuickItem* bar : bars) {
        if (bar->property("orientation").toInt() != Qt::Vertical) continue;
        for (QQuickItem* t : texts)
            EXPECT_LE(sceneRect(t).right(), sceneRect(bar).left() - 6) << t->property("text").toString().toStdString();
    }
}

/** A visible item of that name among `root` and the items below it. */
QQuickItem* visibleBelow(QQuickItem* root, const QString& name) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = visibleBelow(child, name)) return found;
    return nullptr;
}

/** The largest step in brightness between neighbouring pixels of `area`: text drawn legibly has
 *  steps of its whole contrast at its strokes' edges. */
int sharpestStep(const QImage& image, const QRect& area) {
    const QRect r = area.intersected(image.rect());
    int sharpest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x < r.right(); ++x)
            sharpest = std::max(sharpest, std::abs(qGray(image.pixel(x + 1, y)) - qGray(image.pixel(x, y))));
    return sharpest;
}

/** Empties the status area, as time would. */
struct Status {
    /** Drops the news and dismisses the errors on show. */
    static void clear(Window& w) {
        QObject* area = w.find(QStringLiteral("statusMessage"));
        while (area && area->property("visible").toBool()) {
            QMetaObject::invokeMethod(w.find(QStringLiteral("statusArea")), "dropFirst");
            QTest::qWait(5);
        }
        for (QQuickItem* dismiss : w.visibleItems(QStringLiteral("statusErrorDismiss"))) w.click(dismiss, 5);
    }
    /** The oldest error on show, or nothing. */
    static QString error(Window& w) {
        const auto shown = w.visibleItems(QStringLiteral("statusErrorText"));
        return shown.isEmpty() ? QString() : shown[0]->property("text").toString();
    }
};

}  // namespace

TEST_F(WindowTest, FirstStartShowsTheWarningWhichOnlyItsButtonCloses) {
    auto w = open();
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("securityDialog")); }));
    QTest::keyClick(w->window(), Qt::Key_Escape);
    QTest::mouseClick(w->window(), Qt::LeftButton, {}, QPoint(5, w->window()->height() - 5));
    QTest::qWait(50);
    EXPECT_TRUE(w->isOpen(QStringLiteral("securityDialog")));
    acknowledgeWarning(*w, false);
    EXPECT_EQ(w->window()->title(), QStringLiteral("Orlim - Vanity address generator"));
}

TEST_F(WindowTest, TurnedOffWarningStaysOffAfterARestartButTheMenuStillOpensIt) {
    {
        auto w = open();
        acknowledgeWarning(*w, true);
    }
    // Written false, not merely missing (which reads as false too).
    const QSettings stored(settingsFile(), QSettings::IniFormat);
    ASSERT_TRUE(stored.contains("show_security_warning"));
    EXPECT_EQ(stored.value("show_security_warning").toBool(), false);
    auto w = open();
    QTest::qWait(300);
    EXPECT_FALSE(w->isOpen(QStringLiteral("securityDialog")));
    openFromMenu(*w, QStringLiteral("securityItem"), QStringLiteral("securityDialog"));
    EXPECT_FALSE(w->find(QStringLiteral("dontShowAgainBox"))->property("checked").toBool());
    // Asked for, it closes with Escape too.
    QTest::qWait(300);
    QTest::keyClick(w->window(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("securityDialog")); }));
}

// A click on the box while the dialog is still opening is not taken (the box is disabled until
// the dialog stands open), so nothing seems ticked that the setting would not get.
TEST_F(WindowTest, TheBoxTakesNoClickBeforeTheWarningStandsOpen) {
    auto w = open();
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("securityDialog")); }));
    QObject* dialog = w->find(QStringLiteral("securityDialog"));
    QObject* box = w->find(QStringLiteral("dontShowAgainBox"));
    EXPECT_EQ(box->property("enabled").toBool(), dialog->property("opened").toBool());
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_TRUE(box->property("enabled").toBool());
}

TEST_F(WindowTest, SavedKoreanGivesAKoreanFirstFrame) {
    save(QStringLiteral("app_locale"), QStringLiteral("ko"));
    save(QStringLiteral("show_security_warning"), false);
    auto w = open({QStringLiteral("ja-JP")});
    EXPECT_EQ(w->window()->title(), QStringLiteral("Orlim - 배니티 주소 생성기"));
    EXPECT_EQ(text(*w, QStringLiteral("title")), QStringLiteral("Orlim - 배니티 주소 생성기"));
    EXPECT_EQ(text(*w, QStringLiteral("startButton")), QStringLiteral("시작"));
}

TEST_F(WindowTest, LanguageDialogMarksAndSystemSuffix) {
    struct Case {
        const char* saved;  // nullptr for nothing saved
        QStringList system;
        const char* marked;  // "" for none
        const char* suffixed;
        QString suffixText;
    };
    const Case cases[] = {
        {nullptr, {"en-US"}, "en", "en", QStringLiteral("English (System Default)")},
        {"ja", {"en-US"}, "ja", "en", QStringLiteral("English (システムデフォルト)")},
        {nullptr, {"de-DE", "ja-JP"}, "en", "", {}},
        {nullptr, {"zh-Hant-TW"}, "zh", "zh", QStringLiteral("中文 (系统默认值)")},
        // A saved code that names no language we speak leaves the interface in English, and
        // the mark says so; an empty one too, whatever the system's language.
        {"xx", {"en-US"}, "en", "en", QStringLiteral("English (System Default)")},
        {"", {"ja-JP"}, "en", "ja", QStringLiteral("日本語 (System Default)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.saved ? c.saved : "(none)") + " / " + c.system.join(',').toStdString());
        dir.remove();
        QFile::remove(settingsFile());
        save(QStringLiteral("show_security_warning"), false);
        if (c.saved) save(QStringLiteral("app_locale"), QString::fromLatin1(c.saved));
        auto w = open(c.system);
        openFromMenu(*w, QStringLiteral("languageItem"), QStringLiteral("languageDialog"));
        const QList<QQuickItem*> marks = w->visibleItems(QStringLiteral("checkMark"));
        ASSERT_EQ(marks.size(), *c.marked ? 1 : 0);
        if (*c.marked) {
            EXPECT_EQ(marks[0]->parentItem()->parentItem()->objectName(), QStringLiteral("language_") + c.marked);
        }
        const auto labels = w->visibleItems(QStringLiteral("optionLabel"));
        ASSERT_EQ(labels.size(), 5);
        int suffixes = 0;
        for (QQuickItem* l : labels)
            if (l->property("text").toString().contains('(')) {
                ++suffixes;
                EXPECT_EQ(l->property("text").toString(), c.suffixText);
            }
        EXPECT_EQ(suffixes, *c.suffixed ? 1 : 0);
    }
}

// Choosing a language redraws the whole window in it, and the warning comes back while it is on.
TEST_F(WindowTest, LanguageSwitchRedrawsAndShowsTheWarningAgain) {
    auto w = open();
    acknowledgeWarning(*w, false);
    openFromMenu(*w, QStringLiteral("languageItem"), QStringLiteral("languageDialog"));
    w->click(w->item(QStringLiteral("language_ja")));
    ASSERT_TRUE(waitUntil([&] { return w->window()->title() == QStringLiteral("Orlim - バニティアドレス生成器"); }));
    EXPECT_EQ(text(*w, QStringLiteral("startButton")), QStringLiteral("開始"));
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat).value("app_locale").toString(), QStringLiteral("ja"));
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("securityDialog")); }));
    acknowledgeWarning(*w, true);

    // Back to the system's language: the saved choice is removed; the warning stays off now.
    openFromMenu(*w, QStringLiteral("languageItem"), QStringLiteral("languageDialog"));
    w->click(w->item(QStringLiteral("language_en")));
    ASSERT_TRUE(waitUntil([&] { return w->window()->title() == QStringLiteral("Orlim - Vanity address generator"); }));
    EXPECT_FALSE(QSettings(settingsFile(), QSettings::IniFormat).contains("app_locale"));
    QTest::qWait(200);
    EXPECT_FALSE(w->isOpen(QStringLiteral("securityDialog")));
}

// Every dialog and menu in turn: opened, the language switched under it, the window resized and
// the popup closed, then resized again. Qt 6.4 lays out a closed popup's rows as they were at its
// last polish, so a row a language switch had replaced was reached after it was gone: the window
// crashed on the next resize.
TEST_F(WindowTest, EveryPopupSurvivesALanguageSwitchAndAResize) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    QQuickWindow* win = w->window();
    searchFor(*w, 200);  // no pattern: every key matches, so there are cards for the QR code
    QTest::qWait(100);
    const auto resize = [&](int width, int height) {
        win->resize(width, height);
        ASSERT_TRUE(waitUntil([&] { return win->width() == width && win->height() == height; }));
        QTest::qWait(50);
    };
    resize(1366, 720);

    // A switch changes texts in place: it makes and destroys no item, in a closed dialog or
    // anywhere else, so no layout can hold a row that is gone.
    const QList<QQuickItem*> items = win->findChildren<QQuickItem*>();
    ASSERT_TRUE(items.contains(w->item(QStringLiteral("dontShowAgainBox"))));  // closed dialogs too
    int destroyed = 0;
    QObject counting;  // goes before `destroyed`, and its connections with it
    for (QQuickItem* item : items) QObject::connect(item, &QObject::destroyed, &counting, [&destroyed] { ++destroyed; });
    ASSERT_TRUE(w->scope().settingsProvider().requestLocale(QStringLiteral("th")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(win->findChildren<QQuickItem*>().size(), items.size());

    const QStringList languages{QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("th"),
                                QStringLiteral("zh"), QStringLiteral("en")};
    int next = 0;
    const auto switchLanguage = [&] {
        ASSERT_TRUE(w->scope().settingsProvider().requestLocale(languages[next++ % languages.size()]));
        // What the switch replaced is deleted now, before any frame could lay it out anew.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto openedPopup = [&](const QString& name) {
        return waitUntil([&] { return w->isOpen(name); }) && (QTest::qWait(300), true);  // transition
    };
    const auto closeWithEscape = [&](const QString& name) {
        QTest::keyClick(win, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !w->isOpen(name); })) << name.toStdString();
    };
    struct Popup {
        QString name;
        std::function<void()> open, close;
    };
    const auto fromSettingsMenu = [&](const char* item) {
        return [&, item] {
            w->click(QStringLiteral("settingsButton"));
            ASSERT_TRUE(openedPopup(QStringLiteral("settingsMenu")));
            w->click(QString::fromLatin1(item));
        };
    };
    const std::vector<Popup> popups{
        {QStringLiteral("settingsMenu"), [&] { w->click(QStringLiteral("settingsButton")); },
         [&] { closeWithEscape(QStringLiteral("settingsMenu")); }},
        {QStringLiteral("exportMenu"), [&] { w->click(QStringLiteral("exportButton")); },
         [&] { closeWithEscape(QStringLiteral("exportMenu")); }},
        {QStringLiteral("languageDialog"), fromSettingsMenu("languageItem"),
         [&] { closeWithEscape(QStringLiteral("languageDialog")); }},
        {QStringLiteral("securityDialog"), fromSettingsMenu("securityItem"),
         [&] { w->click(QStringLiteral("iUnderstandButton")); }},
        {QStringLiteral("aboutDialog"), fromSettingsMenu("aboutItem"),
         [&] { w->click(QStringLiteral("aboutCloseButton")); }},
        {QStringLiteral("passphraseDialog"), [&] { exportVia(*w, QStringLiteral("exportEncryptedItem")); },
         [&] { closeWithEscape(QStringLiteral("passphraseDialog")); }},
        {QStringLiteral("qrDialog"),
         [&] {
             showNewestCards(*w);
             w->click(w->visibleItems(QStringLiteral("qrButton")).value(1));
         },
         [&] { closeWithEscape(QStringLiteral("qrDialog")); }},
        {QStringLiteral("textMenu"),
         [&] {
             showNewestCards(*w);
             QQuickItem* key = w->visibleItems(QStringLiteral("valueText")).value(1);
             ASSERT_TRUE(key);
             QTest::mouseClick(win, Qt::RightButton, {}, key->mapToScene(QPointF(10, key->height() / 2)).toPoint());
         },
         [&] { closeWithEscape(QStringLiteral("textMenu")); }},
        {QStringLiteral("exportProgressDialog"),
         [&] { QMetaObject::invokeMethod(w->find(QStringLiteral("exportProgressDialog")), "open"); },
         [&] { QMetaObject::invokeMethod(w->find(QStringLiteral("exportProgressDialog")), "close"); }},
    };
    for (const Popup& p : popups) {
        SCOPED_TRACE(p.name.toStdString());
        p.open();
        // A row's menu is one of many: the one that opened is the visible one.
        const auto isOpen = [&] {
            return p.name == u"textMenu" ? !w->visibleItems(QStringLiteral("copyMenuItem")).isEmpty() : w->isOpen(p.name);
        };
        ASSERT_TRUE(waitUntil(isOpen));
        QTest::qWait(300);
        switchLanguage();
        resize(520, 420);
        switchLanguage();
        resize(1366, 720);
        p.close();
        ASSERT_TRUE(waitUntil([&] { return !isOpen(); }));
        QTest::qWait(300);  // closed and out of the window
        switchLanguage();
        resize(520, 420);
        resize(1366, 720);
    }
    // The network list's popup last of all.
    QObject* networkPopup = w->find(QStringLiteral("networkBox"))->property("popup").value<QObject*>();
    ASSERT_TRUE(networkPopup);
    QMetaObject::invokeMethod(networkPopup, "open");
    ASSERT_TRUE(waitUntil([&] { return networkPopup->property("visible").toBool(); }));
    switchLanguage();
    resize(520, 420);
    QMetaObject::invokeMethod(networkPopup, "close");
    ASSERT_TRUE(waitUntil([&] { return !networkPopup->property("visible").toBool(); }));
    switchLanguage();
    resize(1366, 720);
}

TEST_F(WindowTest, FormWritesTheConfigurationAsTheUserEdits) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    const auto config = [&] { return w->scope().vanityConfigProvider().read(); };
    EXPECT_EQ(config()->prefix(), "");  // untouched fields: no condition yet
    w->type(QStringLiteral("suffixField"), QStringLiteral("z"));
    EXPECT_EQ(config()->prefix(), "1");  // any edit gives the lead, even with an empty field
    EXPECT_EQ(config()->suffix(), "z");

    // The networks in the order of every list, SegWit right after Bitcoin.
    EXPECT_EQ(w->find(QStringLiteral("networkBox"))->property("model").toStringList(),
              (QStringList{QStringLiteral("Bitcoin (BTC)"), QStringLiteral("Bitcoin SegWit (BTC)"),
                           QStringLiteral("Ethereum (ETH)"), QStringLiteral("Tron (TRX)")}));
    chooseNetwork(*w, Network::eth);
    w->type(QStringLiteral("prefixField"), QStringLiteral("abc"));
    EXPECT_EQ(config()->network(), Network::eth);
    EXPECT_EQ(config()->prefix(), "0xabc");
    EXPECT_EQ(text(*w, QStringLiteral("leadingChars")), QStringLiteral("0x"));
    EXPECT_TRUE(w->find(QStringLiteral("statusText"))->property("text").toString().startsWith(
        QStringLiteral("Private keys and public address from Ethereum are also compatible with BSC")));

    chooseNetwork(*w, Network::tron);
    EXPECT_EQ(config()->prefix(), "Tabc");  // the field is untouched; the lead follows the network
    EXPECT_TRUE(text(*w, QStringLiteral("statusText")).contains(QStringLiteral("BTTC")));
    chooseNetwork(*w, Network::segwit);
    EXPECT_EQ(config()->network(), Network::segwit);
    EXPECT_EQ(config()->prefix(), "bc1qabc");
    EXPECT_EQ(text(*w, QStringLiteral("leadingChars")), QStringLiteral("bc1q"));
    chooseNetwork(*w, Network::btc);
    EXPECT_EQ(config()->prefix(), "1abc");
    EXPECT_EQ(config()->suffix(), "z");
    EXPECT_TRUE(text(*w, QStringLiteral("statusText")).contains(QStringLiteral("BTTC")));  // Bitcoin adds none

    w->click(QStringLiteral("caseSwitch"));
    EXPECT_FALSE(config()->caseSensitive());

    // The difficulty follows the pattern as it is typed, before any search.
    const QString before = text(*w, QStringLiteral("difficultyLabel"));
    w->type(QStringLiteral("prefixField"), QStringLiteral("x"));
    EXPECT_NE(text(*w, QStringLiteral("difficultyLabel")), before);
    EXPECT_FALSE(w->item(QStringLiteral("prefixImpossible"))->isVisible());
    w->type(QStringLiteral("prefixField"), QStringLiteral("0"));  // Base58 has no zero
    EXPECT_TRUE(w->item(QStringLiteral("prefixImpossible"))->isVisible());
    EXPECT_EQ(text(*w, QStringLiteral("prefixImpossible")), QStringLiteral("This pattern can never match"));
    EXPECT_EQ(text(*w, QStringLiteral("difficultyLabel")), QStringLiteral("Difficulty: —"));
}

// A frequent contains text is likely, never certain: about 30 % of SegWit addresses have no "8"
// after "bc1q", though its 38 places hold more than one on average.
TEST_F(WindowTest, AFrequentContainsTextReadsAsTheChanceItIs) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    QMetaObject::invokeMethod(w->find(QStringLiteral("networkBox")), "activated", Q_ARG(int, 1));
    w->type(QStringLiteral("containsField"), QStringLiteral("8"));
    EXPECT_EQ(text(*w, QStringLiteral("difficultyLabel")), QStringLiteral("Difficulty: 1 in 1.4"));
}

// A SegWit search for a list of prefixes: the note names the one that can never match, the
// difficulty counts the others together, and the cards, their QR code and the export carry
// SegWit pairs.
TEST_F(WindowTest, SegwitSearchForAListOfPrefixes) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    chooseNetwork(*w, Network::segwit);
    w->type(QStringLiteral("prefixField"), QStringLiteral("q,p,b"));
    EXPECT_EQ(w->scope().vanityConfigProvider().read()->prefix(), "bc1qq,bc1qp,bc1qb");
    EXPECT_TRUE(w->item(QStringLiteral("prefixImpossible"))->isVisible());
    EXPECT_EQ(text(*w, QStringLiteral("prefixImpossible")), QStringLiteral("Can never match: b"));
    EXPECT_EQ(text(*w, QStringLiteral("difficultyLabel")), QStringLiteral("Difficulty: 1 in 16"));

    // SegWit addresses are lower case: an upper-case letter needs case to be ignored.
    w->type(QStringLiteral("suffixField"), QStringLiteral("Q"));
    EXPECT_EQ(text(*w, QStringLiteral("suffixImpossible")), QStringLiteral("Can never match while Case Sensitive is on"));
    EXPECT_EQ(text(*w, QStringLiteral("difficultyLabel")), QStringLiteral("Difficulty: —"));
    w->click(QStringLiteral("caseSwitch"));
    EXPECT_FALSE(w->item(QStringLiteral("suffixImpossible"))->isVisible());
    EXPECT_EQ(text(*w, QStringLiteral("difficultyLabel")), QStringLiteral("Difficulty: 1 in 512"));
    w->item(QStringLiteral("suffixField"))->forceActiveFocus();
    QTest::keyClick(w->window(), Qt::Key_Backspace);

    searchFor(*w, 400);
    ASSERT_GT(w->scope().foundCount(), 0);
    showNewestCards(*w);
    const auto values = w->visibleItems(QStringLiteral("valueText"));
    ASSERT_GE(values.size(), 2);
    const QString address = values[0]->property("text").toString();
    EXPECT_TRUE(address.startsWith(QStringLiteral("bc1qq")) || address.startsWith(QStringLiteral("bc1qp"))) << address.toStdString();
    EXPECT_EQ(address.size(), 42);
    EXPECT_EQ(values[1]->property("text").toString().size(), 52);  // the WIF
    w->click(w->visibleItems(QStringLiteral("copyButton"))[0]);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("Copied Address (Bitcoin SegWit (BTC))"));

    w->click(w->visibleItems(QStringLiteral("qrButton"))[1]);  // the key's; [0] is the address's
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("qrDialog")); }));
    EXPECT_EQ(w->find(QStringLiteral("qrCode"))->property("text").toString(), values[1]->property("text").toString());
    QTest::keyClick(w->window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("qrDialog")); }));

    const TsvExport::Text exported = TsvExport::build(w->scope().resultsListProvider());
    const std::string tsv(exported.begin(), exported.end());
    EXPECT_NE(tsv.find("\nBitcoin SegWit (BTC)\t" + address.toStdString() + "\t" +
                       values[1]->property("text").toString().toStdString() + "\n"),
              std::string::npos);
}

TEST_F(WindowTest, StartShowsMatchesStopKeepsThemAndStartClearsAgain) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    w->type(QStringLiteral("prefixField"), QStringLiteral("1"));  // a prefix of "11": rare but quick
    w->click(QStringLiteral("startButton"));
    EXPECT_TRUE(w->run().isRunning());
    EXPECT_EQ(text(*w, QStringLiteral("startButton")), QStringLiteral("Stop"));
    EXPECT_FALSE(w->item(QStringLiteral("networkBox"))->isEnabled());
    EXPECT_FALSE(w->item(QStringLiteral("caseSwitch"))->isEnabled());
    EXPECT_FALSE(w->item(QStringLiteral("threadSlider"))->isEnabled());
    EXPECT_TRUE(w->item(QStringLiteral("prefixField"))->isEnabled());

    // Widen the pattern while running: every held Bitcoin result matches at once.
    QQuickItem* prefix = w->item(QStringLiteral("prefixField"));
    prefix->forceActiveFocus();
    QTest::keyClick(w->window(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return w->run().totalHashes() >= 300; }, 20000));
    w->click(QStringLiteral("startButton"));
    EXPECT_FALSE(w->run().isRunning());
    const qint64 total = w->run().totalHashes();
    QTest::qWait(100);
    const int found = w->scope().foundCount();
    EXPECT_GE(found, 300);
    const QLocale english(QLocale::English);
    EXPECT_EQ(text(*w, QStringLiteral("foundLabel")), QStringLiteral("Found: ") + english.toString(found));
    EXPECT_EQ(text(*w, QStringLiteral("totalLabel")), QStringLiteral("Total Checked: ") + english.toString(total));
    EXPECT_EQ(w->run().totalHashes(), total);  // Stop keeps the total and the list

    // Cards: their address rows and key rows, and the count beside them. The newest are on top.
    showNewestCards(*w);
    const auto values = w->visibleItems(QStringLiteral("valueText"));
    ASSERT_GE(values.size(), 2);
    QStringList shown;
    for (QQuickItem* v : values) shown << v->property("text").toString();
    EXPECT_TRUE(shown[0].startsWith('1'));
    EXPECT_EQ(w->find(QStringLiteral("resultList"))->property("count").toInt(), found);

    // Copy: a shown address on the clipboard and a queued message naming the row.
    w->click(w->visibleItems(QStringLiteral("copyButton"))[0]);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith('1') && copied.size() <= 34 && shown.contains(copied)) << copied.toStdString();
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("Copied Address (Bitcoin (BTC))"));
    w->click(w->visibleItems(QStringLiteral("copyButton"))[1]);
    EXPECT_EQ(QGuiApplication::clipboard()->text().size(), 52);  // WIF
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("Copied Address (Bitcoin (BTC))"));  // queued

    // Both rows of a card carry a QR button; the address's dialog says it is safe to share, the
    // key's names the key and says, in the warning colour, that it is secret, so no one shows
    // the one for the other.
    const auto qrButtons = w->visibleItems(QStringLiteral("qrButton"));
    ASSERT_GE(qrButtons.size(), 2);
    const struct {
        const char* title;
        qsizetype size;
        bool secret;
    } shownQr[] = {{"Address – safe to share", 34, false}, {"Private Key (WIF) – secret, never share", 52, true}};
    QColor addressTitleColour;
    for (int i = 0; i < 2; ++i) {
        w->click(qrButtons[i]);
        ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("qrDialog")); }));
        ASSERT_TRUE(w->find(QStringLiteral("qrTitle")) && w->find(QStringLiteral("qrSecretNote")));
        EXPECT_EQ(text(*w, QStringLiteral("qrTitle")), QString::fromUtf8(shownQr[i].title));
        const QColor titleColour = w->find(QStringLiteral("qrTitle"))->property("color").value<QColor>();
        if (shownQr[i].secret) {
            EXPECT_NE(titleColour, addressTitleColour);
        } else {
            addressTitleColour = titleColour;
        }
        EXPECT_EQ(w->item(QStringLiteral("qrSecretNote"))->isVisible(), shownQr[i].secret);
        if (shownQr[i].secret) {
            EXPECT_TRUE(text(*w, QStringLiteral("qrSecretNote")).startsWith(QStringLiteral("This code is your private key.")));
        }
        const QString qrText = w->find(QStringLiteral("qrCode"))->property("text").toString();
        if (i == 0) EXPECT_TRUE(qrText.startsWith(u'1') && qrText.size() <= shownQr[i].size) << qrText.toStdString();
        else EXPECT_EQ(qrText.size(), shownQr[i].size);
        QTest::keyClick(w->window(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("qrDialog")); }));
    }
    QTest::qWait(300);  // the closing transition ends before the screen takes clicks again

    w->type(QStringLiteral("suffixField"), QStringLiteral("zzzzzzzz"));  // nothing new will match
    EXPECT_EQ(w->scope().foundCount(), 0);
    EXPECT_GT(w->scope().resultsListProvider().heldSize(), 0u);  // still held, still exported
    GeneratorResult oldestHeld;
    w->scope().resultsListProvider().forEachHeld([&](const GeneratorResult& r) { oldestHeld = r; });
    w->click(QStringLiteral("startButton"), 0);  // Start again: the old results and total are gone
    EXPECT_TRUE(w->run().isRunning());
    EXPECT_LT(w->run().totalHashes(), total);
    bool oldStillHeld = false;
    w->scope().resultsListProvider().forEachHeld([&](const GeneratorResult& r) { oldStillHeld |= r == oldestHeld; });
    EXPECT_FALSE(oldStillHeld);
    QTest::qWait(30);
    EXPECT_EQ(text(*w, QStringLiteral("foundLabel")), QStringLiteral("Found: 0"));
    EXPECT_TRUE(w->item(QStringLiteral("emptyLabel"))->isVisible());
    w->click(QStringLiteral("startButton"));
}

// In a new run of the window whose fastest kernel gives wrong public keys: the status area says
// so once, also after another estimate and a search, and the search's keys are right and come
// from the next kernel. With every kernel wrong the window says that no search can start, and
// Start says it again and starts nothing.
TEST_F(WindowTest, AKernelThatFailsItsStartUpCheckIsToldOnceAndNotUsed) {
    save(QStringLiteral("show_security_warning"), false);
    const auto kernels = test::supportedKernels();
    const auto name = [](fastmul::Kernel k) { return QString::fromLatin1(fastmul::kernelName(k)); };
    if (kernels.size() < 2) {
        std::printf("this processor runs only the %s kernel: nothing to fall back from\n",
                    std::string(fastmul::kernelName(kernels[0])).c_str());
    } else {
        test::expectInFreshProcess([&] {
            test::makeKernelWrong(kernels[0], test::KernelFault::product);
            auto w = open();
            const QString told = QStringLiteral("Start-up check: %1 gave wrong public keys and will not be used; "
                                                "keys come from %2 instead")
                                     .arg(name(kernels[0]), name(kernels[1]));
            // Every time the status area comes to show it, counted from the first frame on.
            int timesTold = text(*w, QStringLiteral("statusText")) == told ? 1 : 0;
            QString last = text(*w, QStringLiteral("statusText"));
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                const QString now = text(*w, QStringLiteral("statusText"));
                if (now != last && now == told) ++timesTold;
                last = now;
            });
            watch.start(5);
            std::string failures;
            if (!waitUntil([&] { return timesTold > 0; }, 10000))
                failures += "not told; the status says " + last.toStdString() + "\n";
            const std::uint64_t wrongBatches = test::batchesBy(kernels[0]);
            QMetaObject::invokeMethod(w->find(QStringLiteral("statusArea")), "dropFirst");  // a second would show now
            // Another network needs an estimate of its own, on a thread of its own. Chosen here
            // without the form, whose hint about compatible chains would hide what follows.
            const std::string_view eth = displayName(Network::eth);
            (void)w->search().selectNetwork(
                w->search().networkNames().indexOf(QString::fromUtf8(eth.data(), static_cast<qsizetype>(eth.size()))), {});
            if (!waitUntil([&] { return !text(*w, QStringLiteral("speedLabel")).endsWith(u'—'); }, 10000))
                failures += "no estimate for Ethereum\n";
            QTest::qWait(100);
            searchFor(*w, 1000);
            w->scope().resultsListProvider().forEachHeld([&](const GeneratorResult& r) {
                if (!crypto::rederivesTo(r)) failures += "wrong key for " + std::string(r.address().view()) + "\n";
            });
            if (w->scope().resultsListProvider().heldSize() == 0) failures += "no results\n";
            if (test::batchesBy(kernels[0]) != wrongBatches) failures += "the wrong kernel made keys\n";
            if (timesTold != 1) failures += "told " + std::to_string(timesTold) + " times\n";
            for (const QString& warning : w->takeQmlWarnings()) failures += warning.toStdString() + "\n";
            return failures;
        });
    }
    test::expectInFreshProcess([&] {
        for (const fastmul::Kernel k : kernels) test::makeKernelWrong(k, test::KernelFault::product);
        auto w = open();
        QString all = name(kernels.back());
        for (std::size_t i = kernels.size() - 1; i-- > 0;)
            all = name(kernels[i]) + (i + 2 == kernels.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + all;
        const QString refused = QStringLiteral("Start-up check failed: every way of computing keys (%1) gave wrong "
                                               "public keys on this computer, so no search can start").arg(all);
        std::string failures;
        if (!waitUntil([&] { return Status::error(*w) == refused; }, 10000))
            failures += "not told; the status says " + Status::error(*w).toStdString() + "\n";
        Status::clear(*w);
        w->click(QStringLiteral("startButton"));
        QTest::qWait(200);
        if (w->run().isRunning() || w->run().totalHashes() != 0) failures += "a search started\n";
        if (Status::error(*w) != refused) failures += "Start did not say why\n";
        for (const QString& warning : w->takeQmlWarnings()) failures += warning.toStdString() + "\n";
        return failures;
    });
}

TEST_F(WindowTest, ExportWithNothingHeldSaysSoAndOpensNoDialog) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    exportVia(*w, QStringLiteral("exportAllItem"));
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("No addresses to export."));
    EXPECT_FALSE(Window::saveDialog());
    for (const QString& item : {QStringLiteral("exportMatchesItem"), QStringLiteral("exportJsonLinesItem"),
                                QStringLiteral("exportEncryptedItem")}) {
        Status::clear(*w);
        exportVia(*w, item);
        EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("No matches to export."));
        EXPECT_FALSE(Window::saveDialog());
        EXPECT_FALSE(w->isOpen(QStringLiteral("passphraseDialog")));
    }
}

// A key behind an open dialog cannot be read: every modal dialog blurs the window behind it;
// a dim alone left the key sharp at grey 38 on 8.
TEST_F(WindowTest, NoKeyCanBeReadBehindAModalDialog) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    QQuickWindow* win = w->window();
    win->resize(1366, 720);
    searchFor(*w, 200);
    QTest::qWait(100);
    showNewestCards(*w);
    QQuickItem* key = w->visibleItems(QStringLiteral("valueText")).value(1);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->property("text").toString().size(), 52);
    const QRect keyArea = sceneRect(key).toAlignedRect();
    ASSERT_GT(sharpestStep(win->grabWindow(), keyArea), 100);  // legible with nothing over it

    const auto closeWithEscape = [&](const QString& name) {
        return [&, name] { QTest::keyClick(win, Qt::Key_Escape); };
    };
    struct Dialog {
        QString name;
        std::function<void()> open, close;
    };
    // The save dialog is a window of its own and lays no shade over this one.
    const QString saveDialog = QStringLiteral("saveDialog");
    const auto isOpen = [&](const QString& name) { return name == saveDialog ? Window::saveDialog() != nullptr : w->isOpen(name); };
    const std::vector<Dialog> dialogs{
        {saveDialog, [&] { exportVia(*w, QStringLiteral("exportAllItem")); },
         [&] {
             Window::saveDialog()->reject();
             // As the desktop gives the window its focus back, without which Escape reaches no dialog.
             win->requestActivate();
             EXPECT_TRUE(QTest::qWaitForWindowActive(win));
         }},
        {QStringLiteral("qrDialog"), [&] { w->click(w->visibleItems(QStringLiteral("qrButton")).value(1)); },
         closeWithEscape(QStringLiteral("qrDialog"))},
        {QStringLiteral("passphraseDialog"), [&] { exportVia(*w, QStringLiteral("exportEncryptedItem")); },
         closeWithEscape(QStringLiteral("passphraseDialog"))},
        {QStringLiteral("languageDialog"),
         [&] { openFromMenu(*w, QStringLiteral("languageItem"), QStringLiteral("languageDialog")); },
         closeWithEscape(QStringLiteral("languageDialog"))},
        {QStringLiteral("securityDialog"),
         [&] { openFromMenu(*w, QStringLiteral("securityItem"), QStringLiteral("securityDialog")); },
         [&] { w->click(QStringLiteral("iUnderstandButton")); }},
        {QStringLiteral("exportProgressDialog"),
         [&] { QMetaObject::invokeMethod(w->find(QStringLiteral("exportProgressDialog")), "open"); },
         [&] { QMetaObject::invokeMethod(w->find(QStringLiteral("exportProgressDialog")), "close"); }},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name.toStdString());
        d.open();
        ASSERT_TRUE(waitUntil([&] { return isOpen(d.name); }));
        QTest::qWait(400);  // the dialog and what covers the window are in place
        // The part of the key beside the dialog, which is not over it.
        const qreal dialogLeft = d.name == saveDialog ? win->width() : popupRect(w->find(d.name)).left();
        const QRect beside = keyArea.intersected(QRect(0, 0, qFloor(dialogLeft), win->height()));
        ASSERT_GT(beside.width(), 100);
        EXPECT_LT(sharpestStep(win->grabWindow(), beside), 12);
        d.close();
        ASSERT_TRUE(waitUntil([&] { return !isOpen(d.name); }));
        QTest::qWait(300);
    }
    EXPECT_GT(sharpestStep(win->grabWindow(), keyArea), 100);  // and legible again after
}

// An error stays until the user dismisses it, by its button or from the keyboard, and names the
// file; news still goes after its time.
TEST_F(WindowTest, AnErrorStaysUntilDismissedAndNamesTheFile) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    // Long enough that a loaded machine still sees the news before it goes.
    w->find(QStringLiteral("statusArea"))->setProperty("newsLifetime", 1500);
    searchFor(*w, 200);
    QTest::qWait(100);
    const QString target = dir.filePath(QStringLiteral("gone/keys.tsv"));  // a folder that does not exist
    exportVia(*w, QStringLiteral("exportAllItem"));
    Window::saveAs(target);
    ASSERT_TRUE(waitUntil([&] { return !w->visibleItems(QStringLiteral("statusErrorText")).isEmpty(); }));
    const QString error = w->visibleItems(QStringLiteral("statusErrorText"))[0]->property("text").toString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Export failed: ") + target + QStringLiteral(": "))) << error.toStdString();

    // News comes and goes; the error stays.
    // What is under test is the news going while the error stays, not where a click lands on a
    // loaded machine: the copy button is pressed through its own signal.
    showNewestCards(*w);
    QQuickItem* copy = w->visibleItems(QStringLiteral("copyButton")).value(0);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(QMetaObject::invokeMethod(copy, "clicked"));
    EXPECT_TRUE(waitUntil([&] { return text(*w, QStringLiteral("statusText")).startsWith(QStringLiteral("Copied")); }));
    EXPECT_TRUE(waitUntil([&] { return text(*w, QStringLiteral("statusText")).isEmpty(); }));
    QTest::qWait(1600);
    ASSERT_EQ(w->visibleItems(QStringLiteral("statusErrorText")).size(), 1);

    // Tab reaches its button (a Tab stop of its own), and Enter dismisses it.
    QQuickItem* dismiss = w->visibleItems(QStringLiteral("statusErrorDismiss")).value(0);
    ASSERT_TRUE(dismiss);
    EXPECT_TRUE(dismiss->activeFocusOnTab());
    dismiss->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w->window(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return w->visibleItems(QStringLiteral("statusErrorText")).isEmpty(); }));
    EXPECT_TRUE(w->window()->activeFocusItem());  // the keyboard went on, not nowhere
}

// The counts are grouped as the language writes numbers, as the speed is ("Found: 62549" was
// hard to read).
TEST_F(WindowTest, TheCountsAreGroupedAsTheLanguageWritesNumbers) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    w->click(QStringLiteral("startButton"));  // no pattern: every key matches
    ASSERT_TRUE(waitUntil([&] { return w->scope().foundCount() >= 1500; }, 30000));
    w->click(QStringLiteral("startButton"));
    QTest::qWait(100);
    const QLocale english(QLocale::English);
    const int found = w->scope().foundCount();
    EXPECT_EQ(text(*w, QStringLiteral("foundLabel")), QStringLiteral("Found: ") + english.toString(found));
    EXPECT_TRUE(text(*w, QStringLiteral("foundLabel")).contains(u','));
    EXPECT_EQ(text(*w, QStringLiteral("totalLabel")),
              QStringLiteral("Total Checked: ") + english.toString(w->run().totalHashes()));
}

// The save dialog is a mature one (the desktop's, or Qt Widgets' here): it says "Save", takes a
// typed absolute path, asks before replacing a file, and a cancel writes nothing.
TEST_F(WindowTest, ExportWritesTheHeldResultsOrSaysWhyNot) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    searchFor(*w, 200);
    const std::size_t held = w->scope().resultsListProvider().heldSize();
    const auto exportTo = [&](const QString& nameOrPath, QMessageBox::StandardButton replace = QMessageBox::No) {
        // On a loaded machine the last export lasts long enough to show its progress; while that
        // fades out its shade takes the click, as it would a user's.
        ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("exportProgressDialog")); }));
        Status::clear(*w);
        exportVia(*w, QStringLiteral("exportAllItem"));
        ASSERT_TRUE(waitUntil([] { return Window::saveDialog() != nullptr; }));
        QFileDialog* d = Window::saveDialog();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Export TSV"));
        EXPECT_EQ(Window::acceptButton(d)->text().remove(u'&'), QStringLiteral("Save"));
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("orlim_export.tsv"));
        Window::saveAs(nameOrPath, replace);
    };

    // A typed absolute path, the extension added.
    const QString target = dir.filePath(QStringLiteral("keys"));
    exportTo(target);
    EXPECT_TRUE(waitUntil([&] { return !text(*w, QStringLiteral("statusText")).isEmpty(); }));
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("Exported to ") + target + QStringLiteral(".tsv"));
    QFile file(target + QStringLiteral(".tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith("Network\tAddress\tPrivateKey\nBitcoin (BTC)\t1"));
    EXPECT_EQ(static_cast<std::size_t>(content.count('\n')), held + 1);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(file.permissions() & others);  // private keys: the owner's eyes only
    EXPECT_TRUE(file.permissions() & QFileDevice::WriteOwner);
    file.close();

    // The same file again: the dialog asks, and "No" leaves the file and the dialog as they were.
    QFile::resize(target + QStringLiteral(".tsv"), 7);
    exportTo(QStringLiteral("keys.tsv"), QMessageBox::No);
    QTest::qWait(300);
    ASSERT_TRUE(Window::saveDialog());
    EXPECT_EQ(QFileInfo(target + QStringLiteral(".tsv")).size(), 7);
    Window::saveDialog()->reject();
    QTest::qWait(50);
    EXPECT_FALSE(w->exporter().busy());
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QString());  // a cancel says nothing

    // "Yes" replaces it; the dialog starts in the folder of the last export.
    exportTo(QStringLiteral("keys.tsv"), QMessageBox::Yes);
    EXPECT_TRUE(waitUntil([&] { return !text(*w, QStringLiteral("statusText")).isEmpty(); }));
    EXPECT_EQ(QFileInfo(target + QStringLiteral(".tsv")).size(), content.size());

    // A place no file can be made: the user is told where and why.
    exportTo(QStringLiteral("/proc/orlim_keys.tsv"));
    ASSERT_TRUE(waitUntil([&] { return !w->visibleItems(QStringLiteral("statusErrorText")).isEmpty(); }));
    const QString error = w->visibleItems(QStringLiteral("statusErrorText"))[0]->property("text").toString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Export failed: /proc/orlim_keys.tsv: "))) << error.toStdString();
}

// A symbolic link planted at the chosen name, leading to a file or to where none is yet, is never
// written through: the export says so, naming it, and leaves the link and what it leads to alone.
TEST_F(WindowTest, ExportRefusesATargetThatIsASymbolicLink) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    searchFor(*w, 200);
    const QString link = dir.filePath(QStringLiteral("keys.tsv"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.tsv"));
    for (const bool dangling : {true, false}) {
        SCOPED_TRACE(dangling ? "dangling" : "live");
        QFile::remove(elsewhere);
        if (!dangling) {
            QFile f(elsewhere);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("someone else's\n");
        }
        ASSERT_TRUE(QFile::link(elsewhere, link));
        ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("exportProgressDialog")); }));
        Status::clear(*w);
        exportVia(*w, QStringLiteral("exportAllItem"));
        Window::saveAs(link, QMessageBox::Yes);  // a live link is a file there: replace it, says the user
        ASSERT_TRUE(waitUntil([&] { return !Status::error(*w).isEmpty(); }));
        EXPECT_EQ(Status::error(*w),
                  QStringLiteral("Export failed: %1 is a symbolic link; nothing was written through it").arg(link));
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), elsewhere);
        if (dangling) {
            EXPECT_FALSE(QFileInfo::exists(elsewhere));
        } else {
            QFile f(elsewhere);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "someone else's\n");
        }
        ASSERT_TRUE(QFile::remove(link));
    }
}

// "Matches (TSV)" writes the result list alone, in its order, with the columns of the full
// export: byte for byte what the rows say.
TEST_F(WindowTest, ExportOfMatchesWritesTheResultListByteForByte) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("a"));
    searchUntilMatches(*w, 2);
    const ResultsNotifier& held = w->scope().resultsListProvider();
    ASSERT_LT(held.filteredSize(), held.heldSize());
    QByteArray expected = "Network\tAddress\tPrivateKey\n";
    for (std::size_t i = 0; i < held.filteredSize(); ++i) {
        const GeneratorResult& r = held.filteredAt(i);
        expected += QByteArray(displayName(r.network()).data()) + '\t' + QByteArray(r.address().view().data(), r.address().view().size()) +
                    '\t' + QByteArray(r.privateKey().view().data(), r.privateKey().view().size()) + '\n';
    }
    exportVia(*w, QStringLiteral("exportMatchesItem"));
    ASSERT_TRUE(waitUntil([] { return Window::saveDialog() != nullptr; }));
    EXPECT_EQ(Window::saveDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
              QStringLiteral("orlim_matches.tsv"));
    Window::saveAs(dir.filePath(QStringLiteral("matches")));
    ASSERT_TRUE(waitUntil([&] { return !text(*w, QStringLiteral("statusText")).isEmpty(); }));
    QFile file(dir.filePath(QStringLiteral("matches.tsv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
}

// "Matches (JSON Lines)" writes the result list as one JSON object a line, in its order, on every
// network: each line parses, names the network by its code, and holds a key that derives to
// its address. The file is as private as the TSV export's.
TEST_F(WindowTest, ExportOfMatchesAsJsonLinesGivesKeysThatDeriveToTheirAddresses) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    for (const NetworkInfo& network : kNetworks) {
        SCOPED_TRACE(std::string(network.code));
        chooseNetwork(*w, network.id);
        // A second character that about one address in 30 has (no Tron address has "Ta").
        w->replaceText(w->item(QStringLiteral("prefixField")),
                       network.id == Network::tron ? QStringLiteral("A") : QStringLiteral("a"));
        searchUntilMatches(*w, 2);
        const ResultsNotifier& held = w->scope().resultsListProvider();
        ASSERT_LT(held.filteredSize(), held.heldSize());

        ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("exportProgressDialog")); }));
        Status::clear(*w);  // the network's compatibility hint
        exportVia(*w, QStringLiteral("exportJsonLinesItem"));
        ASSERT_TRUE(waitUntil([] { return Window::saveDialog() != nullptr; }));
        QFileDialog* d = Window::saveDialog();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Matches (JSON Lines)"));
        EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("JSON Lines (*.jsonl)")});
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("orlim_matches.jsonl"));
        const QString target = dir.filePath(QStringLiteral("matches_") + QLatin1String(network.code.data()));
        Window::saveAs(target);
        ASSERT_TRUE(waitUntil([&] { return !text(*w, QStringLiteral("statusText")).isEmpty(); }));
        EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("Exported to ") + target + QStringLiteral(".jsonl"));

        QFile file(target + QStringLiteral(".jsonl"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
        const QByteArray content = file.readAll();
        ASSERT_TRUE(content.endsWith('\n'));
        const QList<QByteArray> lines = content.chopped(1).split('\n');
        ASSERT_EQ(static_cast<std::size_t>(lines.size()), held.filteredSize());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].toStdString());
            QJsonParseError error;
            const QJsonDocument line = QJsonDocument::fromJson(lines[i], &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
            ASSERT_TRUE(line.isObject());
            const QJsonObject o = line.object();
            EXPECT_EQ(o.keys(), (QStringList{QStringLiteral("address"), QStringLiteral("key"), QStringLiteral("network")}));
            EXPECT_EQ(o[QStringLiteral("network")].toString().toStdString(), network.code);
            const std::string address = o[QStringLiteral("address")].toString().toStdString();
            EXPECT_EQ(address, held.filteredAt(static_cast<std::size_t>(i)).address().view());
            std::array<std::uint8_t, 32> key{};
            ASSERT_TRUE(crypto::keyFromText(network.id, o[QStringLiteral("key")].toString().toStdString(), key));
            EXPECT_EQ(crypto::derive(network.id, key).address().view(), address);
        }
    }
}

/** Types the passphrase twice into the open dialog and accepts it. */
void enterPassphrase(Window& w, const QString& passphrase, const QString& repeat) {
    ASSERT_TRUE(waitUntil([&] { return w.isOpen(QStringLiteral("passphraseDialog")); }));
    w.type(QStringLiteral("passphraseField"), passphrase);
    w.type(QStringLiteral("passphraseRepeatField"), repeat);
}

// The passphrase is asked twice and hidden unless shown: an empty one or two that differ are
// not taken, a short one is taken with a warning.
TEST_F(WindowTest, ThePassphraseIsAskedTwiceAndAShortOneIsWarnedOf) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("a"));
    searchUntilMatches(*w, 1);
    exportVia(*w, QStringLiteral("exportEncryptedItem"));
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("passphraseDialog")); }));
    QObject* ok = w->find(QStringLiteral("passphraseOk"));
    QObject* note = w->find(QStringLiteral("passphraseNote"));
    EXPECT_FALSE(ok->property("enabled").toBool());  // nothing typed
    // The chains are named from their descriptors, in the window's language.
    EXPECT_TRUE(text(*w, QStringLiteral("passphraseExplanation"))
                    .startsWith(QStringLiteral("Bitcoin keys are saved as BIP38, Ethereum and Tron keys as keystore files.")));
    EXPECT_EQ(w->find(QStringLiteral("passphraseField"))->property("echoMode").toInt(), 2);  // Password
    w->type(QStringLiteral("passphraseField"), QStringLiteral("short"));
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("Shorter than 8 characters: easy to guess."));
    w->type(QStringLiteral("passphraseRepeatField"), QStringLiteral("shorT"));
    // Each field keeps its name in sight above it while it holds text.
    const struct {
        const char* label;
        const char* field;
        const char* text;
    } named[] = {{"passphraseLabel", "passphraseField", "Passphrase"},
                 {"passphraseRepeatLabel", "passphraseRepeatField", "Passphrase again"}};
    for (const auto& n : named) {
        QQuickItem* label = w->item(QString::fromLatin1(n.label));
        ASSERT_TRUE(label) << n.label;
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->property("text").toString(), QString::fromLatin1(n.text));
        const QRectF field = sceneRect(w->item(QString::fromLatin1(n.field)));
        EXPECT_LE(sceneRect(label).bottom(), field.top() + 1);
        EXPECT_LT(field.top() - sceneRect(label).bottom(), 16);  // right above it
    }
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("The two passphrases differ."));
    EXPECT_FALSE(ok->property("enabled").toBool());
    w->click(QStringLiteral("showPassphrase"));
    EXPECT_EQ(w->find(QStringLiteral("passphraseField"))->property("echoMode").toInt(), 0);  // Normal
    w->replaceText(w->item(QStringLiteral("passphraseRepeatField")), QStringLiteral("short"));
    EXPECT_TRUE(ok->property("enabled").toBool());  // short, but the user's to choose
    w->click(QStringLiteral("passphraseCancel"));
    EXPECT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("passphraseDialog")); }));
    EXPECT_FALSE(Window::saveDialog());
    // Opened again, it remembers nothing.
    exportVia(*w, QStringLiteral("exportEncryptedItem"));
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("passphraseDialog")); }));
    EXPECT_EQ(text(*w, QStringLiteral("passphraseField")), QString());
    EXPECT_EQ(w->find(QStringLiteral("passphraseField"))->property("echoMode").toInt(), 2);
}

// Bitcoin matches go to one BIP38 TSV, Ethereum and Tron matches to one keystore file each in a
// folder; every file opens with the passphrase (decrypted here through the same published
// formats) to the key of its own address.
TEST_F(WindowTest, EncryptedExportWritesFilesThatOpenToTheirKeys) {
    save(QStringLiteral("show_security_warning"), false);
    const QString passphrase = QStringLiteral("correct horse");
    for (const Network network : {Network::btc, Network::eth}) {
        SCOPED_TRACE(std::string(name(network)));
        auto w = open();
        w->exporter().setScryptParams({.n = 1024, .r = 8, .p = 1});  // the format, without the wait
        chooseNetwork(*w, network);
        w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("a"));
        searchUntilMatches(*w, 3);
        const ResultsNotifier& held = w->scope().resultsListProvider();
        ASSERT_GT(held.filteredSize(), 0u);
        std::map<std::string, std::string> keyOf;  // address → key text
        for (std::size_t i = 0; i < held.filteredSize(); ++i)
            keyOf[std::string(held.filteredAt(i).address().view())] = std::string(held.filteredAt(i).privateKey().view());
        ASSERT_EQ(held.filteredAt(0).network(), network);

        Status::clear(*w);  // the network's compatibility hint
        exportVia(*w, QStringLiteral("exportEncryptedItem"));
        enterPassphrase(*w, passphrase, passphrase);
        w->click(QStringLiteral("passphraseOk"));
        const QString folder = dir.filePath(QStringLiteral("out_") + QString::fromUtf8(name(network).data()));
        QDir().mkpath(folder);
        const bool bip38 = crypto::encryptedFormOf(network) == EncryptedForm::bip38;
        if (bip38)
            Window::saveAs(folder + QStringLiteral("/bip38"));
        else
            Window::chooseFolder(folder);
        ASSERT_TRUE(waitUntil([&] { return !text(*w, QStringLiteral("statusText")).isEmpty(); }, 60000));
        EXPECT_FALSE(text(*w, QStringLiteral("statusText")).startsWith(QStringLiteral("Export failed")))
            << text(*w, QStringLiteral("statusText")).toStdString();

        std::map<std::string, std::string> opened;
        const auto open = [&](Network n, const std::string& address, const std::string& encrypted) {
            const std::string pass = passphrase.toStdString();
            crypto::DecryptedKey d;
            switch (crypto::encryptedFormOf(n)) {
            case EncryptedForm::bip38: d = crypto::decryptBip38(n, encrypted, pass); break;
            case EncryptedForm::keystore: d = crypto::decryptKeystore(encrypted, pass); break;
            }
            ASSERT_TRUE(d.ok()) << encrypted;
            const GeneratorResult r = crypto::derive(n, d.key);
            EXPECT_EQ(r.address().view(), address);
            opened[address] = std::string(r.privateKey().view());
        };
        const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        if (bip38) {
            QFile file(folder + QStringLiteral("/bip38.tsv"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.permissions() & others);
            const QList<QByteArray> lines = file.readAll().split('\n');
            EXPECT_EQ(lines[0], "Network\tAddress\tEncryptedKey");
            for (qsizetype i = 1; i < lines.size(); ++i) {
                if (lines[i].isEmpty()) continue;
                const QList<QByteArray> f = lines[i].split('\t');
                ASSERT_EQ(f.size(), 3);
                EXPECT_EQ(f[0], "Bitcoin (BTC)");
                EXPECT_TRUE(f[2].startsWith("6P"));
                open(Network::btc, f[1].toStdString(), f[2].toStdString());
            }
        } else {
            const QStringList files = QDir(folder).entryList(QDir::Files);
            EXPECT_EQ(static_cast<std::size_t>(files.size()), keyOf.size()) << text(*w, QStringLiteral("statusText")).toStdString();
            for (const QString& name : files) {
                EXPECT_TRUE(name.startsWith(QStringLiteral("UTC--")) && name.endsWith(QStringLiteral(".json"))) << name.toStdString();
                QFile file(QDir(folder).filePath(name));
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_FALSE(file.permissions() & others);
                const std::string address = "0x" + name.section(QStringLiteral("--"), 2).chopped(5).toStdString();
                // The file names the address in lower case; the window shows it checksummed.
                std::string shown;
                for (const auto& [a, k] : keyOf)
                    if (QString::fromStdString(a).toLower().toStdString() == address) shown = a;
                ASSERT_FALSE(shown.empty()) << address;
                open(Network::eth, shown, file.readAll().toStdString());
            }
        }
        EXPECT_EQ(opened, keyOf);
    }
}

// Cancelling an encrypted export leaves no file behind: scrypt at full cost is still running
// for the later keys when Cancel comes.
TEST_F(WindowTest, CancellingAnEncryptedExportLeavesNoFile) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    chooseNetwork(*w, Network::eth);
    w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("a"));
    searchUntilMatches(*w, 5);
    exportVia(*w, QStringLiteral("exportEncryptedItem"));
    enterPassphrase(*w, QStringLiteral("a long passphrase"), QStringLiteral("a long passphrase"));
    w->click(QStringLiteral("passphraseOk"));
    const QString folder = dir.filePath(QStringLiteral("cancelled"));
    QDir().mkpath(folder);
    Window::chooseFolder(folder);
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("exportProgressDialog")); }));
    w->click(w->itemWithText(QStringLiteral("Cancel")));
    ASSERT_TRUE(waitUntil([&] { return !w->exporter().busy(); }, 30000));
    QTest::qWait(300);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// Re-deriving a full window's pairs takes seconds. The window must stay free meanwhile, show the
// check's progress, and let the user cancel it, after which no file is written.
TEST_F(WindowTest, ExportIsCheckedInTheBackgroundAndCanBeCancelled) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    searchFor(*w, 100000, 60000);
    exportVia(*w, QStringLiteral("exportAllItem"));
    // A hundred thousand pairs take far longer to check than this answer takes to return.
    Window::saveAs(dir.filePath(QStringLiteral("slow")));
    const QString target = dir.filePath(QStringLiteral("slow.tsv"));
    EXPECT_TRUE(w->exporter().busy());
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("exportProgressDialog")); }));
    w->click(w->itemWithText(QStringLiteral("Cancel")));
    ASSERT_TRUE(waitUntil([&] { return !w->exporter().busy(); }));
    // The dialog fades out, which takes longer on a loaded machine.
    EXPECT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("exportProgressDialog")); }));
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QString());  // a cancel says nothing
}

// The harness's own check: a text the catalogue does not have is a QML warning, which fails the
// test that shows it (this one takes it instead).
TEST_F(WindowTest, AMisspeltMessageKeyIsCaught) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    ASSERT_TRUE(w->takeQmlWarnings().isEmpty());
    QQmlComponent label(&w->qmlEngine());
    label.setData("import QtQuick\nimport QtQuick.Controls\nimport Orlim\n"
                  "Label { text: AppSettings.strings.noSuchMessage }",
                  QUrl(QStringLiteral("qrc:/misspelt.qml")));
    std::unique_ptr<QObject> made(label.create());
    ASSERT_TRUE(made) << label.errorString().toStdString();
    EXPECT_FALSE(w->takeQmlWarnings().isEmpty());
}

int main(int argc, char** argv) {
    // Headless always, also when the build lists the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The speed before a search is measured in the background and arrives on its own; the
// difficulty reads as a count people can read, in the interface language.
TEST_F(WindowTest, EstimateArrivesAndReadsWell) {
    save(QStringLiteral("show_security_warning"), false);
    save(QStringLiteral("app_locale"), QStringLiteral("ja"));
    auto w = open();
    ASSERT_TRUE(waitUntil([&] { return !text(*w, QStringLiteral("speedLabel")).endsWith(u'—'); }, 10000));
    EXPECT_TRUE(text(*w, QStringLiteral("speedLabel")).endsWith(QStringLiteral("/s")));
    EXPECT_EQ(text(*w, QStringLiteral("difficultyLabel")), QStringLiteral("難易度: 1分の1"));
    w->type(QStringLiteral("suffixField"), QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzz"));
    QTest::keyClick(w->window(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return text(*w, QStringLiteral("difficultyLabel")).contains(QStringLiteral(" × 10")); }));
    EXPECT_TRUE(text(*w, QStringLiteral("expectedTimeLabel")).endsWith(QStringLiteral("100万年以上")))
        << text(*w, QStringLiteral("expectedTimeLabel")).toStdString();
}

// Ctrl+C on a selected key and the text's own menu copy through the same checked copy as the
// button, which says so in the status line; the text's built-in copy would say nothing.
TEST_F(WindowTest, EveryCopyOfAKeyIsTheCheckedOne) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    searchFor(*w, 300);
    QTest::qWait(100);
    showNewestCards(*w);
    QQuickItem* key = w->visibleItems(QStringLiteral("valueText")).value(1);
    ASSERT_TRUE(key);
    const QString wif = key->property("text").toString();
    ASSERT_EQ(wif.size(), 52);

    Status::clear(*w);
    QGuiApplication::clipboard()->clear();
    key->forceActiveFocus();
    QMetaObject::invokeMethod(key, "select", Q_ARG(int, 0), Q_ARG(int, 10));
    QTest::keyClick(w->window(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), wif.left(10));
    EXPECT_EQ(text(*w, QStringLiteral("statusText")),
              QStringLiteral("Copied Private Key (WIF). The clipboard forgets it in 60 seconds."));

    Status::clear(*w);
    QGuiApplication::clipboard()->clear();
    QMetaObject::invokeMethod(key, "deselect");
    const QPointF c = key->mapToScene(QPointF(key->width() / 4, key->height() / 2));
    QTest::mouseClick(w->window(), Qt::RightButton, {}, c.toPoint());
    // Every row has its menu; the one that opened is the one whose item shows.
    ASSERT_TRUE(waitUntil([&] { return !w->visibleItems(QStringLiteral("copyMenuItem")).isEmpty(); }));
    QTest::qWait(300);  // the menu's opening transition
    w->click(w->visibleItems(QStringLiteral("copyMenuItem")).value(0));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), wif);
    EXPECT_EQ(text(*w, QStringLiteral("statusText")),
              QStringLiteral("Copied Private Key (WIF). The clipboard forgets it in 60 seconds."));
}

// A copied key leaves the clipboard after its time, unless the user has copied something else
// meanwhile; an address stays.
TEST_F(WindowTest, TheClipboardForgetsACopiedKeyButNotAnAddress) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    w->results().setClipboardKeyLifetime(std::chrono::milliseconds(300));
    searchFor(*w, 300);
    QTest::qWait(100);
    showNewestCards(*w);
    const auto copyButtons = w->visibleItems(QStringLiteral("copyButton"));
    ASSERT_GE(copyButtons.size(), 4);
    QClipboard* clipboard = QGuiApplication::clipboard();

    w->click(copyButtons[1]);  // the key
    EXPECT_EQ(clipboard->text().size(), 52);
    EXPECT_TRUE(waitUntil([&] { return clipboard->text().isEmpty(); }, 3000));

    w->click(copyButtons[1]);  // the key, then an address over it
    w->click(copyButtons[2]);
    const QString address = clipboard->text();
    ASSERT_TRUE(address.startsWith(u'1'));
    QTest::qWait(600);
    EXPECT_EQ(clipboard->text(), address);

    w->click(copyButtons[0]);  // an address alone
    QTest::qWait(600);
    EXPECT_TRUE(clipboard->text().startsWith(u'1'));
}

// A private key never enters the X11 primary selection, which any program may read and nothing
// clears: its text takes no selection from the mouse and no focus from a click (so no Ctrl+A
// either). The address, safe to share, can still be selected.
TEST_F(WindowTest, AKeyNeverEntersThePrimarySelection) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    searchFor(*w, 300);
    QTest::qWait(100);
    showNewestCards(*w);
    const auto values = w->visibleItems(QStringLiteral("valueText"));
    ASSERT_GE(values.size(), 2);
    QQuickItem* address = values[0];
    QQuickItem* key = values[1];
    const QString wif = key->property("text").toString();
    ASSERT_EQ(wif.size(), 52);
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto doubleClick = [&](QQuickItem* item) {
        const QPoint at = item->mapToScene(QPointF(item->width() / 4, item->height() / 2)).toPoint();
        QTest::mouseMove(w->window(), at);
        QTest::mouseDClick(w->window(), Qt::LeftButton, {}, at);
        QTest::qWait(50);
    };

    doubleClick(address);
    EXPECT_EQ(address->property("selectedText").toString(), address->property("text").toString());
    doubleClick(key);
    EXPECT_EQ(key->property("selectedText").toString(), QString());
    EXPECT_FALSE(key->hasActiveFocus());
    QTest::keyClick(w->window(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(key->property("selectedText").toString(), QString());
    // The headless platform has no primary selection; under X11 this reads what xclip would.
    if (clipboard->supportsSelection()) {
        EXPECT_FALSE(clipboard->text(QClipboard::Selection).contains(wif.left(8)));
    }
}

// A click on a card leaves the list and the page where they were: the card it landed on becomes
// the keyboard's, in place.
TEST_F(WindowTest, AClickInTheListLeavesItWhereItWas) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    searchFor(*w, 2000, 30000);  // no pattern: every key is a match
    QTest::qWait(100);
    showNewestCards(*w);
    QObject* list = w->find(QStringLiteral("resultList"));
    QObject* page = w->find(QStringLiteral("pageScroll"));
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 40), Q_ARG(int, 1));  // ListView.Beginning
    QTest::qWait(50);
    const qreal listY = list->property("contentY").toReal();
    const qreal pageY = page->property("contentY").toReal();
    ASSERT_GT(listY, 1000);

    QList<QQuickItem*> values;
    for (QQuickItem* v : w->visibleItems(QStringLiteral("valueText")))
        if (inSight(*w, v)) values << v;
    ASSERT_GE(values.size(), 2);
    for (QQuickItem* clicked : {values[0], values[1], values.last()}) {
        w->click(clicked, 100);
        EXPECT_EQ(list->property("contentY").toReal(), listY);
        EXPECT_EQ(page->property("contentY").toReal(), pageY);
    }
    // An address text takes the focus, and its card is the keyboard's now.
    for (QQuickItem* address : {values[0], values[1]}) {
        if (address->property("text").toString().size() > 34) continue;  // a key: it takes no focus
        w->click(address, 100);
        auto* current = list->property("currentItem").value<QQuickItem*>();
        ASSERT_TRUE(current);
        EXPECT_TRUE(current->isAncestorOf(address));
        EXPECT_EQ(list->property("contentY").toReal(), listY);
    }
}

// The keyboard alone: Enter in a pattern field starts the search (and does nothing while one
// runs), Enter presses the focused button, and Tab reaches the result list once and then the
// buttons of its current card, not every button of every card.
TEST_F(WindowTest, TheKeyboardStartsStopsAndTabsThroughTheListOnce) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    w->type(QStringLiteral("suffixField"), QStringLiteral("a"));
    QTest::keyClick(w->window(), Qt::Key_Return);
    ASSERT_TRUE(w->run().isRunning());
    QTest::keyClick(w->window(), Qt::Key_Return);  // running: Enter in a field changes nothing
    EXPECT_TRUE(w->run().isRunning());
    ASSERT_TRUE(waitUntil([&] { return w->scope().foundCount() >= 20; }, 20000));
    w->item(QStringLiteral("startButton"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w->window(), Qt::Key_Enter);
    EXPECT_FALSE(w->run().isRunning());
    QTest::qWait(100);

    QStringList stops;
    w->item(QStringLiteral("networkBox"))->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(w->window(), Qt::Key_Tab);
        QQuickItem* focused = w->window()->activeFocusItem();
        QString name;
        for (QQuickItem* it = focused; it && name.isEmpty(); it = it->parentItem()) name = it->objectName();
        stops << name;
        if (name == u"networkBox") break;  // round once
    }
    EXPECT_EQ(stops.count(QStringLiteral("resultList")), 1) << stops.join(',').toStdString();
    // The address's QR and copy buttons and the key's, of the current card alone.
    EXPECT_EQ(stops.count(QStringLiteral("copyButton")), 2) << stops.join(',').toStdString();
    EXPECT_EQ(stops.count(QStringLiteral("qrButton")), 2) << stops.join(',').toStdString();
    // The form's own controls, the list once and one card's four buttons: far fewer than the
    // four buttons of each of the twenty cards.
    EXPECT_LE(stops.size(), 17) << stops.join(',').toStdString();

    // In the list the arrow keys move from card to card.
    w->item(QStringLiteral("resultList"))->forceActiveFocus(Qt::TabFocusReason);
    QObject* list = w->find(QStringLiteral("resultList"));
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    QTest::keyClick(w->window(), Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
}

// By keyboard alone, also where the page scrolls: Ctrl+C in the list copies the current card's
// address; Tab then goes through that card's QR and copy buttons, which Space and Enter press
// (the key only ever by its own button); Down moves to the next card and scrolls it into sight.
TEST_F(WindowTest, TheKeyboardCopiesAndShowsQrCodesOfTheCurrentCard) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    QQuickWindow* win = w->window();
    searchFor(*w, 300);  // every key is a match
    win->resize(win->minimumWidth(), win->minimumHeight());
    QTest::qWait(100);
    QObject* list = w->find(QStringLiteral("resultList"));
    QClipboard* clipboard = QGuiApplication::clipboard();

    // From the top of the form to the list, every control the keyboard reaches is scrolled to.
    QQuickItem* page = w->item(QStringLiteral("pageScroll"));
    const QRectF pageRect = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
    w->item(QStringLiteral("networkBox"))->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 12 && focusName(*w) != u"resultList"; ++i) {
        QTest::keyClick(win, Qt::Key_Tab);
        QQuickItem* focused = win->activeFocusItem();
        EXPECT_TRUE(pageRect.contains(focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()))))
            << focusName(*w).toStdString();
    }
    ASSERT_EQ(focusName(*w), QStringLiteral("resultList"));
    auto current = [&] { return list->property("currentItem").value<QQuickItem*>(); };
    ASSERT_TRUE(current());
    EXPECT_TRUE(inSight(*w, current())) << "below the page's fold";
    const QString address = current()->property("address").toString();
    const QString key = current()->property("privateKey").toString();

    Status::clear(*w);
    clipboard->clear();
    QTest::keyClick(win, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), address);
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("Copied Address (Bitcoin (BTC))"));

    // Tab: the address's QR code and copy, the key's QR code and copy, each in sight.
    const struct {
        const char* button;
        QString value;
        Qt::Key press;
    } stops[] = {{"qrButton", address, Qt::Key_Space},
                 {"copyButton", address, Qt::Key_Return},
                 {"qrButton", key, Qt::Key_Return},
                 {"copyButton", key, Qt::Key_Space}};
    for (const auto& stop : stops) {
        QTest::keyClick(win, Qt::Key_Tab);
        QQuickItem* focused = win->activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->objectName(), QString::fromLatin1(stop.button));
        EXPECT_TRUE(current()->isAncestorOf(focused));
        EXPECT_TRUE(inSight(*w, focused)) << stop.button;
        Status::clear(*w);
        clipboard->clear();
        QTest::keyClick(win, stop.press);
        if (std::string_view(stop.button) == "qrButton") {
            ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("qrDialog")); }));
            EXPECT_EQ(w->find(QStringLiteral("qrCode"))->property("text").toString(), stop.value);
            QTest::keyClick(win, Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("qrDialog")); }));
            QTest::qWait(300);  // the closing transition
            EXPECT_EQ(win->activeFocusItem(), focused);  // back where the keyboard was
        } else {
            EXPECT_EQ(clipboard->text(), stop.value);
        }
    }
    EXPECT_EQ(text(*w, QStringLiteral("statusText")),
              QStringLiteral("Copied Private Key (WIF). The clipboard forgets it in 60 seconds."));
    // Ctrl+C on the key's button still copies the address.
    QTest::keyClick(win, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), address);

    // Down, card after card, each scrolled into sight within the list and the page.
    for (int i = 1; i <= 4; ++i) {
        QTest::keyClick(win, Qt::Key_Down);
        QTest::qWait(20);
        EXPECT_EQ(list->property("currentIndex").toInt(), i);
        EXPECT_EQ(focusName(*w), QStringLiteral("resultList"));
        ASSERT_TRUE(current());
        EXPECT_TRUE(inSight(*w, current())) << "card " << i;
    }
}

// The platform's keys for the main actions: Ctrl+Return starts and stops, Ctrl+E (or Save)
// opens the export menu, F1 the security warning, Quit closes the window.
TEST_F(WindowTest, ShortcutsStartStopExportHelpAndQuit) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    QQuickWindow* win = w->window();
    w->item(QStringLiteral("suffixField"))->forceActiveFocus();
    QTest::keyClick(win, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(w->run().isRunning());
    QTest::keyClick(win, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(w->run().isRunning());

    QTest::keyClick(win, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("exportMenu")); }));
    QTest::keyClick(win, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("exportMenu")); }));
    QTest::qWait(300);

    // Asked for, the warning closes with Escape, as every other dialog does.
    QTest::keySequence(win, QKeySequence(QKeySequence::HelpContents));
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("securityDialog")); }));
    QTest::qWait(300);
    QTest::keyClick(win, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("securityDialog")); }));
    QTest::qWait(300);

    const QList<QKeySequence> quit = QKeySequence::keyBindings(QKeySequence::Quit);
    QTest::keySequence(win, quit.isEmpty() ? QKeySequence(QStringLiteral("Ctrl+Q")) : quit.first());
    EXPECT_TRUE(waitUntil([&] { return !win->isVisible(); }));
}

// Long entries of the settings menu are shown whole, in the language with the longest (Thai).
TEST_F(WindowTest, TheSettingsMenuShowsItsEntriesWhole) {
    save(QStringLiteral("show_security_warning"), false);
    save(QStringLiteral("app_locale"), QStringLiteral("th"));
    auto w = open();
    w->click(QStringLiteral("settingsButton"));
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("settingsMenu")); }));
    QTest::qWait(300);
    for (const char* name : {"languageItem", "securityItem", "notifyItem", "aboutItem"}) {
        QQuickItem* item = w->item(QString::fromLatin1(name));
        ASSERT_TRUE(item);
        EXPECT_GE(item->width(), item->implicitWidth()) << name;
    }
}

// The About box names the version project() sets, the licence, a version for each library it
// lists, and the settings file this run keeps; in the interface language, which can change
// while it is open.
TEST_F(WindowTest, TheAboutBoxTellsVersionLibrariesAndTheSettingsFile) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    openFromMenu(*w, QStringLiteral("aboutItem"), QStringLiteral("aboutDialog"));
    const QString version = QStringLiteral(ORLIM_PROJECT_VERSION);
    EXPECT_EQ(w->find(QStringLiteral("aboutDialog"))->property("title").toString(), QStringLiteral("About Orlim"));
    EXPECT_EQ(text(*w, QStringLiteral("aboutVersion")), QStringLiteral("Version ") + version);
    EXPECT_TRUE(text(*w, QStringLiteral("aboutLicence")).contains(QStringLiteral("MIT")));

    const QStringList libraries = text(*w, QStringLiteral("aboutLibraryList")).split(QLatin1Char('\n'));
    QStringList names;
    const QRegularExpression line(QStringLiteral("^(\\S+) \\d+\\.\\d+\\.\\d+$"));
    for (const QString& l : libraries) {
        const QRegularExpressionMatch m = line.match(l);
        EXPECT_TRUE(m.hasMatch()) << l.toStdString();
        names << m.captured(1);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Qt"), QStringLiteral("OpenSSL"), QStringLiteral("Crypto++"),
                                  QStringLiteral("libqrencode"), QStringLiteral("Highway")}));
    // The Qt the program runs with, not the one it was built with.
    EXPECT_EQ(libraries.value(0), QStringLiteral("Qt ") + QString::fromLatin1(qVersion()));
    EXPECT_EQ(text(*w, QStringLiteral("aboutSettingsFile")), QDir::toNativeSeparators(settingsFile()));

    ASSERT_TRUE(w->scope().settingsProvider().requestLocale(QStringLiteral("ja")));
    EXPECT_EQ(w->find(QStringLiteral("aboutDialog"))->property("title").toString(), QStringLiteral("Orlim について"));
    EXPECT_EQ(text(*w, QStringLiteral("aboutVersion")), QStringLiteral("バージョン ") + version);
    w->click(QStringLiteral("aboutCloseButton"));
    EXPECT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("aboutDialog")); }));
}

// At the smallest size the window allows, the form stays within the window's width and the
// whole page scrolls to the form's end and the results below it; also in larger letters, where
// the case switch and the workers no longer fit side by side.
TEST_F(WindowTest, TheSmallestWindowScrollsInsteadOfCutting) {
    const struct {
        const char* language;
        int pixelSize;  // 0: the usual letters
    } cases[] = {{"en", 0}, {"th", 0}, {"ja", 0}, {"ja", 18}, {"th", 18}};
    for (const auto& c : cases) {
        const char* language = c.language;
        SCOPED_TRACE(std::string(language) + " " + std::to_string(c.pixelSize));
        save(QStringLiteral("show_security_warning"), false);
        save(QStringLiteral("app_locale"), QString::fromLatin1(language));
        auto w = open();
        QQuickWindow* win = w->window();
        if (c.pixelSize > 0) {
            QFont font = win->property("font").value<QFont>();
            font.setPixelSize(c.pixelSize);
            win->setProperty("font", font);
        }
        win->resize(win->minimumWidth(), win->minimumHeight());
        QTest::qWait(100);
        EXPECT_LE(win->minimumWidth(), 560);
        EXPECT_LE(win->minimumHeight(), 480);
        QObject* page = w->find(QStringLiteral("pageScroll"));
        EXPECT_GT(page->property("contentHeight").toReal(), page->property("height").toReal());
        for (const char* name : {"networkBox", "suffixField", "caseSwitch", "threadLabel", "threadSlider", "startButton"}) {
            QQuickItem* item = w->item(QString::fromLatin1(name));
            ASSERT_TRUE(item) << name;
            EXPECT_LE(item->mapToScene(QPointF(item->width(), 0)).x(), win->width()) << name;
        }
        page->setProperty("contentY", page->property("contentHeight").toReal() - page->property("height").toReal());
        QTest::qWait(50);
        QQuickItem* list = w->item(QStringLiteral("resultList"));
        EXPECT_LT(list->mapToScene(QPointF()).y(), win->height());
    }
}

// The page and the list scroll as one, under one scroll bar beside them: the wheel moves the
// page to its end before the list, and back up the list to its top before the page, wherever the
// pointer is; the bar, dragged, does the same. Each scrolled by itself, with two bars side by side.
TEST_F(WindowTest, ThePageAndTheListScrollAsOneUnderOneBar) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    searchFor(*w, 300);  // every key is a match
    QQuickWindow* win = w->window();
    win->resize(win->minimumWidth(), win->minimumHeight());
    QTest::qWait(100);
    QObject* page = w->find(QStringLiteral("pageScroll"));
    QObject* list = w->find(QStringLiteral("resultList"));
    const QRectF view = sceneRect(w->item(QStringLiteral("pageScroll")));
    // Live: news that comes or goes at the window's foot while the test runs makes the page's
    // view shorter or taller.
    const auto pageEnd = [&] { return page->property("contentHeight").toReal() - page->property("height").toReal(); };
    ASSERT_GT(pageEnd(), 0);
    const auto pageAt = [&] { return page->property("contentY").toReal(); };
    const auto listAt = [&] { return list->property("contentY").toReal() - list->property("originY").toReal(); };
    const auto listEnd = [&] { return list->property("contentHeight").toReal() - list->property("height").toReal(); };

    QList<QQuickItem*> bars;
    collectScrollBars(win->contentItem(), bars);
    ASSERT_EQ(bars.size(), 1);
    QQuickItem* bar = bars[0];
    EXPECT_GE(sceneRect(bar).left(), view.right() - 0.5);  // beside the page, over nothing of it

    for (const qreal pointerY : {view.bottom() - 20, view.top() + 20}) {  // over the list, over the form
        SCOPED_TRACE(pointerY);
        const QPointF at(view.center().x(), pointerY);
        qreal barAt = bar->property("position").toReal();
        for (int notch = 0; notch < 300 && listAt() < 400; ++notch) {
            turnWheel(win, at, true);
            if (pageAt() < pageEnd() - 0.5) {
                ASSERT_EQ(listAt(), 0) << "the list moved before the page was at its end";
            }
            ASSERT_GT(bar->property("position").toReal(), barAt);
            barAt = bar->property("position").toReal();
        }
        EXPECT_EQ(pageAt(), pageEnd());
        EXPECT_GE(listAt(), 400);
        for (int notch = 0; notch < 300 && pageAt() > 0; ++notch) {
            turnWheel(win, at, false);
            if (listAt() > 0) {
                ASSERT_EQ(pageAt(), pageEnd()) << "the page moved before the list was at its top";
            }
            ASSERT_LT(bar->property("position").toReal(), barAt);
            barAt = bar->property("position").toReal();
        }
        EXPECT_EQ(pageAt(), 0);
        EXPECT_EQ(listAt(), 0);
    }

    // The bar dragged to its end shows the list's oldest cards, and back to its top the form.
    auto* handle = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(handle);
    dragTo(win, handle, win->height() - 1);
    EXPECT_EQ(pageAt(), pageEnd());
    EXPECT_NEAR(listAt(), listEnd(), 1);
    EXPECT_NEAR(bar->property("position").toReal() + bar->property("size").toReal(), 1, 0.01);
    dragTo(win, handle, qRound(view.top()) - 50);
    EXPECT_EQ(pageAt(), 0);
    EXPECT_EQ(listAt(), 0);
    EXPECT_NEAR(bar->property("position").toReal(), 0, 0.01);
}

// Where the window is wide enough, the case switch and the workers share one row; only a narrow
// window puts them one above the other (a one-column grid kept itself one column at any width).
TEST_F(WindowTest, TheCaseSwitchAndTheWorkersShareARowWhereTheyFit) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    QQuickWindow* win = w->window();
    win->resize(960, 720);
    QTest::qWait(100);
    const QRectF caseSwitch = sceneRect(w->item(QStringLiteral("caseSwitch")));
    const QRectF slider = sceneRect(w->item(QStringLiteral("threadSlider")));
    EXPECT_NEAR(caseSwitch.center().y(), slider.center().y(), 8);
    EXPECT_GT(slider.left(), caseSwitch.right());
}

// The form's network list, case switch and workers slider show the same ring as the buttons
// while the keyboard is on them: the dark theme's own cue is too faint to find.
TEST_F(WindowTest, TheFormShowsWhereTheKeyboardIs) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    const QStringList controls{QStringLiteral("networkBox"), QStringLiteral("caseSwitch"),
                               QStringLiteral("threadSlider"), QStringLiteral("startButton")};
    for (const QString& name : controls) {
        SCOPED_TRACE(name.toStdString());
        w->item(name)->forceActiveFocus(Qt::TabFocusReason);
        QTest::qWait(20);
        for (const QString& other : controls)
            EXPECT_EQ(visibleBelow(w->item(other), QStringLiteral("focusRing")) != nullptr, other == name) << other.toStdString();
    }
}

// The window opens within the screen's free area (960 × 780 did not fit a 1366 × 768 screen),
// and at the next start where the user left it, unless that no longer lies on any screen.
TEST_F(WindowTest, TheWindowOpensOnTheScreenAndWhereItWasLeft) {
    save(QStringLiteral("show_security_warning"), false);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(screen.x() + 30, screen.y() + 50, 600, 450);
    QPoint frame;  // the corner of the frame around it, which is what is kept
    {
        auto w = open();
        EXPECT_TRUE(screen.contains(w->window()->frameGeometry())) << w->window()->width() << "×" << w->window()->height();
        w->window()->setGeometry(left);
        QTest::qWait(800);  // kept a moment after the change
        frame = w->window()->framePosition();
    }
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat).value("window_geometry").toString(),
              QStringLiteral("%1,%2,600,450").arg(frame.x()).arg(frame.y()));
    {
        auto w = open();
        EXPECT_EQ(w->window()->geometry(), left);
    }
    // A place on a screen that has gone, a size larger than any screen now, or nonsense.
    for (const char* stored : {"5000,4000,600,450", "0,0,4000,3000", "30,50,wide,450"}) {
        SCOPED_TRACE(stored);
        save(QStringLiteral("window_geometry"), QString::fromLatin1(stored));
        auto w = open();
        EXPECT_TRUE(screen.contains(w->window()->frameGeometry()));
    }
}

// The rule behind the window's place (its frame's corner and its inside): where it was left
// while it lies with its frame on a screen; else the usual size as far as the primary screen
// (the first) has room for it and its frame, centred.
TEST(WindowPlacementTest, WhereLeftWhileOnAScreenElseTheUsualSizeThatFits) {
    const QSize usual(960, 780);
    const QSize minimum(520, 420);
    const QRect laptop(0, 0, 1366, 740);  // 1366 × 768 less a panel
    const QRect big(1366, 0, 2560, 1400);
    const QRect scaled(0, 0, 960, 510);   // 1920 × 1080 at 200 %, less a panel
    const QRect onLaptop(195, 0, 960, 692);  // 960 × 692 and a 48-pixel frame fill its height
    struct Case {
        const char* what;
        std::optional<QRect> saved;
        QList<QRect> screens;
        QRect expected;
    };
    const Case cases[] = {
        {"first start, room enough", std::nullopt, {big}, QRect(1366 + 792, 286, 960, 780)},
        {"first start, laptop", std::nullopt, {laptop}, onLaptop},
        {"first start, 200 %", std::nullopt, {scaled}, QRect(0, 0, 944, 462)},
        {"left as it opened", onLaptop, {laptop}, onLaptop},
        {"left on the second screen", QRect(1500, 100, 800, 600), {laptop, big}, QRect(1500, 100, 800, 600)},
        {"that screen is gone", QRect(1500, 100, 800, 600), {laptop}, onLaptop},
        {"across two screens", QRect(1000, 100, 800, 600), {laptop, big}, onLaptop},
        {"its frame would leave the screen", QRect(0, 100, 960, 692), {laptop}, onLaptop},
        {"larger than the screen now", QRect(0, 0, 1366, 900), {laptop}, onLaptop},
        {"a screen smaller than the least", std::nullopt, {QRect(0, 0, 480, 400)}, QRect(-28, 0, 520, 420)},
        {"no screen known", std::nullopt, {}, QRect(0, 0, 960, 780)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openingGeometry(c.saved, c.screens, usual, minimum), c.expected) << c.what;
}

// In the smallest window every dialog lies within it, and one whose content does not fit
// scrolls with its scroll bar in sight: the warning's last point and its box come into view
// when the keyboard reaches the box (they were cut off, with nothing to show that more
// followed). A QR code is never cut: it shrinks to fit.
TEST_F(WindowTest, EveryDialogFitsTheSmallestWindowAndScrollsToItsEnd) {
    save(QStringLiteral("app_locale"), QStringLiteral("th"));  // the longest texts
    auto w = open();
    QQuickWindow* win = w->window();
    // Larger letters, as a user who needs them sets: here the warning no longer fits.
    const QFont usual = win->property("font").value<QFont>();
    QFont font = usual;
    font.setPixelSize(18);
    win->setProperty("font", font);
    win->resize(win->minimumWidth(), win->minimumHeight());
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("securityDialog")); }));
    QObject* warning = w->find(QStringLiteral("securityDialog"));
    ASSERT_TRUE(waitUntil([&] { return warning->property("opened").toBool(); }));
    QTest::qWait(500);
    const QRectF window(0, 0, win->width(), win->height());
    EXPECT_TRUE(window.contains(popupRect(warning)));
    auto* content = warning->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    QQuickItem* box = w->item(QStringLiteral("dontShowAgainBox"));
    ASSERT_FALSE(sceneRect(content).contains(sceneRect(box)));  // below, at this size
    QQuickItem* bar = nullptr;
    for (QQuickItem* child : content->childItems())
        if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical) bar = child;
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible() && bar->opacity() > 0.5);  // something follows, and it shows
    textKeepsClearOfTheScrollBar(warning);
    box->forceActiveFocus(Qt::TabFocusReason);  // as Tab reaches it
    QTest::qWait(50);
    EXPECT_TRUE(sceneRect(content).contains(sceneRect(box)));
    w->click(box);
    EXPECT_TRUE(box->property("checked").toBool());
    w->click(QStringLiteral("iUnderstandButton"));
    ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("securityDialog")); }));
    QTest::qWait(300);

    // The others in the usual letters, and the key's QR code whole. The start button is further
    // down the page now.
    win->setProperty("font", usual);
    w->run().toggleStart();
    ASSERT_TRUE(waitUntil([&] { return w->scope().foundCount() >= 20; }, 20000));
    w->run().toggleStart();
    QTest::qWait(100);
    const auto within = [&](const QString& name) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(waitUntil([&] { return w->isOpen(name); }));
        QTest::qWait(400);
        EXPECT_TRUE(window.contains(popupRect(w->find(name))));
        textKeepsClearOfTheScrollBar(w->find(name));
    };
    openFromMenu(*w, QStringLiteral("languageItem"), QStringLiteral("languageDialog"));
    within(QStringLiteral("languageDialog"));
    QTest::keyClick(win, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("languageDialog")); }));
    QTest::qWait(300);
    exportVia(*w, QStringLiteral("exportEncryptedItem"));
    within(QStringLiteral("passphraseDialog"));
    QTest::keyClick(win, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("passphraseDialog")); }));
    QTest::qWait(300);
    showNewestCards(*w);
    w->click(w->visibleItems(QStringLiteral("qrButton")).value(1));
    within(QStringLiteral("qrDialog"));
    QQuickItem* code = w->item(QStringLiteral("qrCode"));
    auto* qrContent = w->find(QStringLiteral("qrDialog"))->property("contentItem").value<QQuickItem*>();
    EXPECT_TRUE(sceneRect(qrContent).contains(sceneRect(code)));
    EXPECT_GE(code->width(), 120);
}

// After a search with many matches the idle window draws nothing: no animation runs without a
// change to show, so it costs no processor time while the user reads the results.
TEST_F(WindowTest, AnIdleWindowAfterStopRequestsNoFrames) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    searchFor(*w, 20000, 30000);  // no pattern: every key is a match
    QTest::qWait(1000);  // the last batch, the list's update and the button's own transitions
    int frames = 0;
    QObject::connect(w->window(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    QTest::qWait(1000);
    EXPECT_EQ(frames, 0);
}

// The window's objects listen on shared containers that outlive them (the scope lives for the
// whole program); once they are gone, a change must reach nothing of theirs.
TEST(WindowObjectsTest, ListenersGoWithTheirOwners) {
    MemoryStore store;
    StateScope scope(&store);
    Catalogue catalogue;
    auto& config = scope.vanityConfigProvider();
    auto& stats = scope.statsProvider();
    const std::size_t configBefore = config.listenerCount();
    const std::size_t statsBefore = stats.listenerCount();
    {
        WindowObjects objects(scope, catalogue, kEnglishSystem);
        EXPECT_GT(config.listenerCount(), configBefore);
        EXPECT_GT(stats.listenerCount(), statsBefore);
    }
    EXPECT_EQ(config.listenerCount(), configBefore);
    EXPECT_EQ(stats.listenerCount(), statsBefore);
    config.set(std::make_shared<const VanityConfig>(VanityConfig(Network::eth, "0xab", "", "", true, 1)));
    stats.set(1000);
}

// "Stop after" ends the search by itself once that many matches are in, and says so; empty
// means never.
TEST_F(WindowTest, StopAfterEndsTheSearchAtThatManyMatches) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    EXPECT_EQ(text(*w, QStringLiteral("stopAfterField")), QString());
    w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("a"));
    w->replaceText(w->item(QStringLiteral("stopAfterField")), QStringLiteral("3"));
    EXPECT_EQ(w->search().stopAfter(), 3);
    Status::clear(*w);
    w->click(QStringLiteral("startButton"));
    ASSERT_TRUE(waitUntil([&] { return !w->run().isRunning(); }, 30000));
    const std::size_t found = w->scope().resultsListProvider().filteredSize();
    EXPECT_EQ(found, 3u);
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("Stopped after %1 matches").arg(found));
    EXPECT_TRUE(w->item(QStringLiteral("stopAfterField"))->isEnabled());

    // Emptied, the search runs on past any number of matches until it is stopped.
    w->item(QStringLiteral("stopAfterField"))->forceActiveFocus();
    QTest::keyClick(w->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w->window(), Qt::Key_Backspace);
    EXPECT_EQ(w->search().stopAfter(), 0);
    w->click(QStringLiteral("startButton"));
    EXPECT_FALSE(w->item(QStringLiteral("stopAfterField"))->isEnabled());  // not while it runs
    ASSERT_TRUE(waitUntil([&] { return w->scope().resultsListProvider().filteredSize() > 3; }, 30000))
        << w->scope().vanityConfigProvider().read()->prefix();
    EXPECT_TRUE(w->run().isRunning());
    w->click(QStringLiteral("startButton"));
}

// "Stop after N" shows exactly N matches, also when the batch that brings the N-th holds more
// (a pattern this easy matches dozens in every batch of a hundred keys), and the total is of the
// keys really checked.
TEST_F(WindowTest, StopAfterShowsExactlyThatManyMatchesAndTheKeysChecked) {
    save(QStringLiteral("show_security_warning"), false);
    const struct {
        Network network;
        const char* stopAfter;
        std::size_t matches;
    } cases[] = {{Network::btc, "1", 1}, {Network::segwit, "1", 1}, {Network::segwit, "3", 3},
                 {Network::eth, "2", 2}, {Network::tron, "2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.network)) + " stop after " + c.stopAfter);
        auto w = open();
        chooseNetwork(*w, c.network);
        w->replaceText(w->item(QStringLiteral("containsField")), QStringLiteral("a"));
        w->replaceText(w->item(QStringLiteral("stopAfterField")), QString::fromLatin1(c.stopAfter));
        Status::clear(*w);
        w->click(QStringLiteral("startButton"));
        ASSERT_TRUE(waitUntil([&] { return !w->run().isRunning(); }, 30000));
        QTest::qWait(100);  // the list hears of its rows on the next frame
        EXPECT_EQ(w->scope().resultsListProvider().filteredSize(), c.matches);
        EXPECT_EQ(w->find(QStringLiteral("resultList"))->property("count").toInt(), static_cast<int>(c.matches));
        EXPECT_EQ(text(*w, QStringLiteral("foundLabel")), QStringLiteral("Found: %1").arg(c.matches));
        EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("Stopped after %1 matches").arg(c.matches));
        EXPECT_GT(w->run().totalHashes(), 0);
        EXPECT_EQ(w->run().totalHashes(), w->scope().vanityEngineProvider().totalHashes());
        EXPECT_NE(text(*w, QStringLiteral("totalLabel")), QStringLiteral("Total Checked: 0"));
    }

    // A pattern widened during the search finds enough among the results held: it stops there,
    // as no batch would be taken any more.
    auto w = open();
    const auto empty = [&](const char* field) {
        w->item(QString::fromLatin1(field))->forceActiveFocus();
        QTest::keyClick(w->window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->window(), Qt::Key_Backspace);
    };
    empty("containsField");
    w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("zzz"));
    w->replaceText(w->item(QStringLiteral("stopAfterField")), QStringLiteral("5"));
    w->click(QStringLiteral("startButton"));
    ASSERT_TRUE(waitUntil([&] { return w->run().totalHashes() >= 1000; }, 20000));
    ASSERT_TRUE(w->run().isRunning());
    empty("prefixField");
    ASSERT_TRUE(waitUntil([&] { return !w->run().isRunning(); }));
    const std::size_t found = w->scope().resultsListProvider().filteredSize();
    EXPECT_GE(found, 1000u);
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("Stopped after %1 matches").arg(found));
}

// The chance shown is that of the search the form describes. A network or pattern changed while
// stopped has had no key checked for it (a cursor move changes nothing); one edited during a
// search counts its chance from the edit, while the total of the run goes on.
TEST_F(WindowTest, TheChanceShownIsThatOfTheSearchInTheForm) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    const QString none = QStringLiteral("Probability: 0.00 %");
    w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("a"));
    searchFor(*w, 2000);
    const qint64 total = w->run().totalHashes();
    ASSERT_GT(w->run().probability(), 0.01);
    const QString chance = text(*w, QStringLiteral("probabilityLabel"));
    w->item(QStringLiteral("prefixField"))->forceActiveFocus();
    QTest::keyClick(w->window(), Qt::Key_Left);  // a new record of the same search
    QTest::qWait(50);
    EXPECT_EQ(text(*w, QStringLiteral("probabilityLabel")), chance);
    EXPECT_EQ(w->run().totalHashes(), total);

    chooseNetwork(*w, Network::eth);  // nothing has been checked for it
    QTest::qWait(50);
    EXPECT_EQ(text(*w, QStringLiteral("probabilityLabel")), none);
    EXPECT_EQ(w->run().totalHashes(), 0);
    EXPECT_EQ(text(*w, QStringLiteral("totalLabel")), QStringLiteral("Total Checked: 0"));
    chooseNetwork(*w, Network::btc);
    w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("ab"));
    QTest::qWait(50);
    EXPECT_EQ(text(*w, QStringLiteral("probabilityLabel")), none);

    // During a search: the total runs on, the chance starts again at the edit.
    w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("a"));
    w->click(QStringLiteral("startButton"));
    ASSERT_TRUE(waitUntil([&] { return w->run().totalHashes() >= 3000; }, 20000));
    ASSERT_GT(w->run().probability(), 0.5);
    // Set as the field's text, not typed: a typed key lets the batches waiting meanwhile in.
    w->item(QStringLiteral("prefixField"))->setProperty("text", QStringLiteral("ab"));
    const qint64 atEdit = w->run().totalHashes();
    EXPECT_GE(atEdit, 3000);
    EXPECT_EQ(w->run().probability(), 0.0);
    ASSERT_TRUE(waitUntil([&] { return w->run().totalHashes() >= atEdit + 1000; }, 20000));
    EXPECT_GT(w->run().probability(), 0);
    w->click(QStringLiteral("startButton"));
    EXPECT_GE(w->run().totalHashes(), atEdit + 1000);
}

// The form comes back as it was left: network, fields, case, workers and "Stop after"; a value
// that cannot be read falls back to its default and spoils nothing else.
TEST_F(WindowTest, TheFormIsRememberedAcrossRestarts) {
    save(QStringLiteral("show_security_warning"), false);
    {
        auto w = open();
        chooseNetwork(*w, Network::tron);
        w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("AB"));
        w->replaceText(w->item(QStringLiteral("suffixField")), QStringLiteral("z"));
        w->replaceText(w->item(QStringLiteral("containsField")), QStringLiteral("q"));
        w->click(QStringLiteral("caseSwitch"));
        w->search().setThreadCount(3);
        w->replaceText(w->item(QStringLiteral("stopAfterField")), QStringLiteral("7"));
    }
    {
        auto w = open();
        const auto config = w->scope().vanityConfigProvider().read();
        EXPECT_EQ(config->network(), Network::tron);
        EXPECT_EQ(config->prefix(), "TAB");
        EXPECT_EQ(config->suffix(), "z");
        EXPECT_EQ(config->contains(), "q");
        EXPECT_FALSE(config->caseSensitive());
        EXPECT_EQ(config->threadCount(), 3u);
        EXPECT_EQ(text(*w, QStringLiteral("prefixField")), QStringLiteral("AB"));
        EXPECT_EQ(text(*w, QStringLiteral("stopAfterField")), QStringLiteral("7"));
    }
    save(QStringLiteral("last_network"), QStringLiteral("doge"));
    save(QStringLiteral("last_threads"), QStringLiteral("99"));
    save(QStringLiteral("last_stop_after"), QStringLiteral("-4"));
    {
        auto w = open();
        const auto config = w->scope().vanityConfigProvider().read();
        const VanityConfig defaults = *StateScope().vanityConfigProvider().read();
        EXPECT_EQ(config->network(), defaults.network());
        EXPECT_EQ(config->threadCount(), defaults.threadCount());
        EXPECT_EQ(config->suffix(), "z");  // the good values still come back
        EXPECT_EQ(text(*w, QStringLiteral("stopAfterField")), QString());
    }
}

// A match found while the window is in the background is announced by network and address
// only, and not at all once the settings menu's switch is off (which is remembered).
TEST_F(WindowTest, MatchNoticesNameTheAddressNeverTheKeyAndCanBeTurnedOff) {
    save(QStringLiteral("show_security_warning"), false);
    {
        auto w = open();
        w->notifier().setBackgroundForTesting(true);
        w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("a"));
        searchUntilMatches(*w, 1);
        const MatchNotifier::Notice notice = w->notifier().lastNotice();
        EXPECT_EQ(notice.title, QStringLiteral("Match found"));
        ASSERT_TRUE(notice.body.startsWith(QStringLiteral("Bitcoin (BTC): 1"))) << notice.body.toStdString();
        const QString address = notice.body.section(QStringLiteral(": "), 1);
        bool held = false;
        w->scope().resultsListProvider().forEachHeld([&](const GeneratorResult& r) {
            if (QString::fromStdString(std::string(r.address().view())) == address) held = true;
            EXPECT_FALSE(notice.body.contains(QString::fromStdString(std::string(r.privateKey().view()))));
        });
        EXPECT_TRUE(held);

        w->click(QStringLiteral("settingsButton"));
        ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("settingsMenu")); }));
        EXPECT_TRUE(w->find(QStringLiteral("notifyItem"))->property("checked").toBool());
        w->click(QStringLiteral("notifyItem"));
        EXPECT_FALSE(w->find(QStringLiteral("notifyItem"))->property("checked").toBool());
    }
    EXPECT_FALSE(QSettings(settingsFile(), QSettings::IniFormat).value("notify_on_match").toBool());
    auto w = open();
    EXPECT_FALSE(w->scope().settingsProvider().notifyOnMatch());
    w->notifier().setBackgroundForTesting(true);
    searchUntilMatches(*w, 1);  // the remembered prefix
    EXPECT_EQ(w->notifier().lastNotice().title, QString());
}

namespace {

/** The split-key dialog, opened from the settings menu, and what it shows. */
class SplitKeyWindowTest : public WindowTest {
protected:
    std::unique_ptr<Window> openDialog() {
        save(QStringLiteral("show_security_warning"), false);
        auto w = open();
        openFromMenu(*w, QStringLiteral("splitKeyItem"), QStringLiteral("splitKeyDialog"));
        return w;
    }
    /** Scrolls the dialog to `name` and clicks it, as a user reaches a button further down. */
    static void clickInDialog(Window& w, const QString& name) { clickInDialog(w, w.item(name)); }
    static void clickInDialog(Window& w, QQuickItem* target) {
        ASSERT_TRUE(target);
        auto* scroll = qvariant_cast<QQuickItem*>(w.find(QStringLiteral("splitKeyDialog"))->property("contentItem"));
        ASSERT_TRUE(scroll);
        auto* flick = qvariant_cast<QQuickItem*>(scroll->property("contentItem"));
        ASSERT_TRUE(flick);
        const QPointF at = target->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        flick->setProperty("contentY", std::max(0.0, at.y() - 40));
        QTest::qWait(30);
        w.click(target);
    }
    static QString status(Window& w) { return text(w, QStringLiteral("statusText")); }
    /** The errors on show, which stay until the user dismisses them. */
    static QString errors(Window& w) {
        QStringList all;
        for (QQuickItem* e : w.visibleItems(QStringLiteral("statusErrorText"))) all << e->property("text").toString();
        return all.join(QLatin1Char('\n'));
    }
    static std::string fileText(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    /** Pastes `lines` and presses Combine; returns what the dialog lists as failed lines. */
    static QStringList combine(Window& w, const std::string& lines) {
        w.find(QStringLiteral("linesField"))->setProperty("text", QString::fromStdString(lines));
        clickInDialog(w, QStringLiteral("combineButton"));
        QStringList problems;
        for (QQuickItem* p : w.visibleItems(QStringLiteral("combineProblem"))) problems << p->property("text").toString();
        return problems;
    }
    /** The whole keys the dialog holds, newest first. */
    static std::vector<GeneratorResult> combined(Window& w) {
        auto* list = qobject_cast<CombinedKeyList*>(w.splitKey().combined());
        return {list->rows().begin(), list->rows().end()};
    }
};

}  // namespace

TEST_F(SplitKeyWindowTest, ANewPairGoesToANewFileAloneAndItsCommandCarriesP) {
    auto w = openDialog();
    chooseNetwork(*w, Network::eth);
    w->search().updateConfig(QStringLiteral("c0ffee"), QString(), QString());
    const QString keyPath = dir.filePath(QStringLiteral("owner.key"));
    clickInDialog(*w, QStringLiteral("makePairButton"));
    Window::saveAs(keyPath);
    ASSERT_TRUE(waitUntil([&] { return !w->splitKey().publicKey().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return status(*w) == QStringLiteral("Private key saved to ") + keyPath; }))
        << status(*w).toStdString();

    // The file holds d as split-key new writes it, for its owner alone, and P is d's.
    const std::string written = fileText(keyPath);
    ASSERT_EQ(written.size(), 65u);
    EXPECT_EQ(written.back(), '\n');
    crypto::PrivateKey d;
    ASSERT_EQ(crypto::readSplitKeyFile(keyPath.toStdString(), d).status, crypto::KeyFileRead::Status::read);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFileInfo(keyPath).permissions() & others);
    const QString p = w->splitKey().publicKey();
    EXPECT_EQ(p.toStdString(), crypto::compressedHex(crypto::publicKey(d)));
    EXPECT_EQ(text(*w, QStringLiteral("publicKeyText")), p);
    EXPECT_EQ(w->splitKey().keyFile(), keyPath);  // ready to combine with

    // The commands for the form's search, as the command line takes them.
    EXPECT_EQ(text(*w, QStringLiteral("searchCommandText")).toStdString(),
              "orlim-cli search --network eth --prefix c0ffee --count 1 --public-key " + p.toStdString() + " > found.txt");
    EXPECT_TRUE(text(*w, QStringLiteral("mpiCommandText")).startsWith(QStringLiteral("mpirun ")));
    EXPECT_TRUE(text(*w, QStringLiteral("mpiCommandText"))
                    .contains(QStringLiteral("orlim-cli search --mpi --network eth --prefix c0ffee")));
    clickInDialog(*w, QStringLiteral("publicKeyCopy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), p.toStdString());

    // The same name again, and a link planted at a new name: nothing is written, P stays.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.key"));
    const QString link = dir.filePath(QStringLiteral("link.key"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    const struct {
        QString path;
        QString says;
    } refusals[] = {{keyPath, QStringLiteral("is never overwritten")}, {link, QStringLiteral("symbolic link")}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.path.toStdString());
        clickInDialog(*w, QStringLiteral("makePairButton"));
        Window::saveAs(r.path);
        EXPECT_TRUE(waitUntil([&] { return errors(*w).contains(r.says); })) << errors(*w).toStdString();
        EXPECT_EQ(w->splitKey().publicKey(), p);
    }
    EXPECT_EQ(fileText(keyPath), written);
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
}

TEST_F(SplitKeyWindowTest, LinesOfTheCommandLineSearchCombineToKeysOfTheirAddresses) {
    auto w = openDialog();
    const QString keyPath = dir.filePath(QStringLiteral("owner.key"));
    ASSERT_TRUE(w->splitKey().makeKeyPair(keyPath).contains(QStringLiteral("publicKey")));
    const std::string p = w->splitKey().publicKey().toStdString();
    w->results().setClipboardKeyLifetime(std::chrono::milliseconds(200));

    const struct {
        Network network;
        const char* args;
    } cases[] = {{Network::btc, "--network btc --prefix A"},
                 {Network::segwit, "--network segwit --prefix x"},
                 {Network::eth, "--network eth --prefix a"},
                 {Network::tron, "--network tron --prefix A"}};
    std::size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const orlim::test::CliRun found =
            orlim::test::runCli(std::string("search ") + c.args + " --count 3 --threads 1 --public-key " + p);
        ASSERT_EQ(found.status, 0) << found.err;
        const auto lines = tabFields(found.out);
        ASSERT_EQ(lines.size(), 3u);
        chooseNetwork(*w, c.network);
        // The search's own lines, one as "address TAB partial", one a bare partial key.
        const std::string input = found.out + lines[1][1] + "\t" + lines[1][2] + "\n" + lines[2][2] + "\n";
        const QStringList problems = combine(*w, input);
        // The bare key went unchecked and says so; everything else combined silently.
        ASSERT_EQ(problems.size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(problems[0].startsWith(QStringLiteral("Line 5: combined without its address")));
        expected += 3;  // the same three keys, each listed once
        const auto keys = combined(*w);
        ASSERT_EQ(keys.size(), expected);
        for (std::size_t i = 0; i < 3; ++i) {
            const GeneratorResult& k = keys[i];
            EXPECT_EQ(k.network(), c.network);
            EXPECT_EQ(std::string(k.address().view()), lines[i][1]);
            EXPECT_TRUE(crypto::rederivesTo(k));
            // Whoever holds P and the partial key gets the same address, without the key.
            const auto s = crypto::hexDecode(lines[i][2]);
            std::array<std::uint8_t, 32> sb{};
            std::copy(s->begin(), s->end(), sb.begin());
            EXPECT_TRUE(crypto::splitKeyRederivesTo(c.network, *crypto::parsePublicKey(p), k.address().view(), sb));
        }
    }

    // A combined key is a result card like any: its key copies through the checked copy and
    // leaves the clipboard again.
    QTest::qWait(50);
    const QList<QQuickItem*> cards = w->visibleItems(QStringLiteral("combinedCard"));
    ASSERT_EQ(static_cast<std::size_t>(cards.size()), expected);
    const std::string newest(combined(*w)[0].privateKey().view());
    QList<QQuickItem*> copies;
    for (QQuickItem* b : w->visibleItems(QStringLiteral("copyButton")))
        if (cards[0]->isAncestorOf(b)) copies << b;
    ASSERT_EQ(copies.size(), 2);
    clickInDialog(*w, copies[1]);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), newest);
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text().isEmpty(); }));
}

TEST_F(SplitKeyWindowTest, LinesThatFailAreListedWithTheirReasonAndTheRestCombine) {
    auto w = openDialog();
    const QString keyPath = dir.filePath(QStringLiteral("owner.key"));
    ASSERT_TRUE(w->splitKey().makeKeyPair(keyPath).contains(QStringLiteral("publicKey")));
    const std::string p = w->splitKey().publicKey().toStdString();
    const std::string eth = orlim::test::runCli("search --network eth --prefix a --count 2 --threads 1 --public-key " + p).out;
    const std::string tron = orlim::test::runCli("search --network tron --prefix A --count 1 --threads 1 --public-key " + p).out;
    const auto ethLines = tabFields(eth);
    ASSERT_EQ(ethLines.size(), 2u);
    ASSERT_EQ(tabFields(tron).size(), 1u);
    chooseNetwork(*w, Network::eth);

    // A line of another network, a line cut short, and a good one after them.
    const std::string cut = eth.substr(0, eth.find('\n') - 10) + "\n";
    const std::string secondLine = eth.substr(eth.find('\n') + 1);
    QStringList problems = combine(*w, tron + cut + secondLine);
    ASSERT_EQ(problems.size(), 2) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(problems[0], QStringLiteral("Line 1: a result for Tron (TRX), not for Ethereum (ETH); choose Tron (TRX) in "
                                          "the form to combine it"));
    EXPECT_TRUE(problems[1].startsWith(QStringLiteral("Line 2: holds no whole partial key"))) << problems[1].toStdString();
    ASSERT_EQ(combined(*w).size(), 1u);
    EXPECT_EQ(std::string(combined(*w)[0].address().view()), ethLines[1][1]);

    // Another pair's key file: every line names the address it would give instead.
    const QString otherKey = dir.filePath(QStringLiteral("other.key"));
    ASSERT_EQ(crypto::makeSplitKeyFile(otherKey.toStdString()).status, crypto::KeyFileMade::Status::made);
    w->splitKey().setKeyFile(otherKey);
    problems = combine(*w, eth);
    ASSERT_EQ(problems.size(), 2);
    for (const QString& problem : problems)
        EXPECT_TRUE(problem.contains(QStringLiteral(": the key file is not the one whose public key was searched with")))
            << problem.toStdString();
    EXPECT_EQ(combined(*w).size(), 1u);

    // A file that holds no key: nothing is combined, and the status says why.
    const QString notAKey = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(notAKey);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello\n");
    }
    w->splitKey().setKeyFile(notAKey);
    combine(*w, eth);
    EXPECT_TRUE(waitUntil([&] { return errors(*w).contains(QStringLiteral("does not hold a private key")); }))
        << errors(*w).toStdString();
    EXPECT_EQ(combined(*w).size(), 1u);

    // The key file chosen in the open dialog, and the lines opened from a file.
    clickInDialog(*w, QStringLiteral("keyFileButton"));
    Window::openFile(keyPath);
    ASSERT_TRUE(waitUntil([&] { return w->splitKey().keyFile() == keyPath; }));
    const QString linesPath = dir.filePath(QStringLiteral("found.txt"));
    {
        QFile f(linesPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(eth));
    }
    clickInDialog(*w, QStringLiteral("openLinesButton"));
    Window::openFile(linesPath);
    ASSERT_TRUE(waitUntil([&] { return text(*w, QStringLiteral("linesField")).toStdString() == eth; }));
    clickInDialog(*w, QStringLiteral("combineButton"));
    EXPECT_EQ(combined(*w).size(), 2u);
    EXPECT_EQ(text(*w, QStringLiteral("combineSummary")), QStringLiteral("2 whole keys combined and checked"));
}

namespace {

/** The compressed public key of the private key 1: the generator G, as SEC 2 publishes it. */
constexpr const char* kGeneratorHex = "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";

/** The partial key s of a result held from a search with a public key, as the card shows it. */
std::string partialHex(const GeneratorResult& r) { return crypto::hexEncode(r.keyBytes()); }

}  // namespace

// The owner's whole way, in the window alone: a new pair, the window's own search with its P,
// and the matches combined into whole keys that re-derive to the addresses found.
TEST_F(SplitKeyWindowTest, TheWindowsSearchWithPFindsPartialKeysThatCombineToKeysOfTheirAddresses) {
    auto w = openDialog();
    const QString keyPath = dir.filePath(QStringLiteral("owner.key"));
    clickInDialog(*w, QStringLiteral("makePairButton"));
    Window::saveAs(keyPath);
    ASSERT_TRUE(waitUntil([&] { return !w->splitKey().publicKey().isEmpty(); }));
    const QString p = w->splitKey().publicKey();
    clickInDialog(*w, QStringLiteral("searchWithKeyButton"));
    ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("splitKeyDialog")); }));
    EXPECT_TRUE(w->search().splitKey());
    EXPECT_EQ(text(*w, QStringLiteral("publicKeyField")), p);

    const struct {
        Network network;
        const char* prefix;
    } cases[] = {{Network::btc, "A"}, {Network::segwit, "x"}, {Network::eth, "a"}, {Network::tron, "A"}};
    std::size_t combinedSoFar = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(displayName(c.network));
        chooseNetwork(*w, c.network);
        w->replaceText(w->item(QStringLiteral("prefixField")), QString::fromLatin1(c.prefix));
        searchUntilMatches(*w, 2);
        const ResultsNotifier& held = w->scope().resultsListProvider();
        ASSERT_EQ(held.partialFor(), crypto::parsePublicKey(p.toStdString()));
        std::vector<std::string> addresses;
        for (std::size_t i = 0; i < held.filteredSize(); ++i)
            addresses.emplace_back(held.filteredAt(i).address().view());

        openFromMenu(*w, QStringLiteral("splitKeyItem"), QStringLiteral("splitKeyDialog"));
        clickInDialog(*w, QStringLiteral("combineMatchesButton"));
        ASSERT_TRUE(w->visibleItems(QStringLiteral("combineProblem")).isEmpty())
            << w->visibleItems(QStringLiteral("combineProblem"))[0]->property("text").toString().toStdString();
        const auto keys = combined(*w);
        ASSERT_EQ(keys.size(), combinedSoFar + addresses.size());
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            const GeneratorResult& k = keys[i];
            EXPECT_EQ(k.network(), c.network);
            EXPECT_EQ(std::string(k.address().view()), addresses[i]);
            EXPECT_TRUE(crypto::rederivesTo(k));  // through libsecp256k1, from the whole key alone
        }
        combinedSoFar = keys.size();
        w->click(QStringLiteral("splitKeyClose"));
        ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("splitKeyDialog")); }));
    }
}

// A partial key is never shown, copied, coded or exported as if it were the address's key: it
// stays 64 hexadecimal digits under its own label, where a WIF would pass for a whole key.
TEST_F(SplitKeyWindowTest, PartialKeysAreLabelledAsSuchWhereverTheyGo) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    chooseNetwork(*w, Network::btc);
    w->click(QStringLiteral("splitKeySwitch"));
    w->replaceText(w->item(QStringLiteral("publicKeyField")), QString::fromLatin1(kGeneratorHex));
    w->replaceText(w->item(QStringLiteral("prefixField")), QStringLiteral("A"));
    searchUntilMatches(*w, 1);
    const ResultsNotifier& held = w->scope().resultsListProvider();
    const GeneratorResult newest = held.filteredAt(0);
    const std::string s = partialHex(newest);
    // P is G, so the whole key is s + 1: independent of the search, P + s·G is that key's point.
    crypto::PrivateKey one{}, whole;
    one[31] = 1;
    crypto::PrivateKey sKey;
    ASSERT_TRUE(crypto::parseKeyHex(s, sKey));
    ASSERT_TRUE(crypto::combineKeys(one, sKey, whole));
    EXPECT_EQ(crypto::derive(Network::btc, whole).address().view(), newest.address().view());

    // The card: the digits under the partial key's label, and a note above the list.
    QTest::qWait(100);
    showNewestCards(*w);
    EXPECT_EQ(w->visibleItems(QStringLiteral("valueText")).value(1)->property("text").toString().toStdString(), s);
    const QString label = QStringLiteral("Partial key (no private key without the key file)");
    EXPECT_TRUE(w->visibleItems(QStringLiteral("partialNote")).size() == 1);

    // The copy says what it took, and the clipboard forgets it as it forgets a key.
    w->results().setClipboardKeyLifetime(std::chrono::milliseconds(200));
    Status::clear(*w);
    w->click(w->visibleItems(QStringLiteral("copyButton")).value(1));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), s);
    EXPECT_EQ(text(*w, QStringLiteral("statusText")), QStringLiteral("Copied ") + label +
                                                          QStringLiteral(". The clipboard forgets it in 60 seconds."));
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text().isEmpty(); }));

    // Its QR code: the digits, under the partial key's own warning.
    w->click(w->visibleItems(QStringLiteral("qrButton")).value(1));
    ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("qrDialog")); }));
    EXPECT_EQ(w->find(QStringLiteral("qrCode"))->property("text").toString().toStdString(), s);
    EXPECT_TRUE(text(*w, QStringLiteral("qrTitle")).startsWith(label));
    EXPECT_TRUE(text(*w, QStringLiteral("qrSecretNote")).startsWith(QStringLiteral("This code is a partial key, not a private key")));
    QTest::keyClick(w->window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !w->isOpen(QStringLiteral("qrDialog")); }));

    // The export of the matches: its key column says partial key, each row P + s·G's address.
    exportVia(*w, QStringLiteral("exportMatchesItem"));
    ASSERT_TRUE(waitUntil([] { return Window::saveDialog() != nullptr; }));
    Window::saveAs(dir.filePath(QStringLiteral("found")));
    ASSERT_TRUE(waitUntil([&] { return text(*w, QStringLiteral("statusText")).startsWith(QStringLiteral("Exported")); }));
    const auto rows = tabFields(fileText(dir.filePath(QStringLiteral("found.tsv"))));
    ASSERT_EQ(rows.size(), held.filteredSize() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Network", "Address", "PartialKey"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Bitcoin (BTC)", std::string(newest.address().view()), s}));
    // And as JSON Lines: the key member is "partialKey".
    Status::clear(*w);
    exportVia(*w, QStringLiteral("exportJsonLinesItem"));
    ASSERT_TRUE(waitUntil([] { return Window::saveDialog() != nullptr; }));
    Window::saveAs(dir.filePath(QStringLiteral("found.jsonl")));
    ASSERT_TRUE(waitUntil([&] { return text(*w, QStringLiteral("statusText")).startsWith(QStringLiteral("Exported")); }));
    const std::string json = fileText(dir.filePath(QStringLiteral("found.jsonl")));
    EXPECT_EQ(json.substr(0, json.find('\n')), "{\"network\":\"btc\",\"address\":\"" + std::string(newest.address().view()) +
                                                    "\",\"partialKey\":\"" + s + "\"}");

    // Encrypted, a partial key would pass for a key: refused, with the way to whole keys.
    Status::clear(*w);
    exportVia(*w, QStringLiteral("exportEncryptedItem"));
    EXPECT_TRUE(waitUntil([&] { return errors(*w).startsWith(QStringLiteral("Partial keys are not exported encrypted")); }))
        << errors(*w).toStdString();
    EXPECT_FALSE(w->isOpen(QStringLiteral("passphraseDialog")));
    EXPECT_EQ(w->exporter().prepareEncrypted(QStringLiteral("pass")), QStringLiteral("partial"));

    // The exported file combines with the key of P, its header left aside.
    const QString keyPath = dir.filePath(QStringLiteral("one.key"));
    {
        QFile f(keyPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(63, '0') + "1\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    w->splitKey().setKeyFile(keyPath);
    const QVariantMap r =
        w->splitKey().combine(QString::fromStdString(fileText(dir.filePath(QStringLiteral("found.tsv")))));
    EXPECT_EQ(r.value(QStringLiteral("combined")).toInt(), static_cast<int>(held.filteredSize()));
    EXPECT_TRUE(r.value(QStringLiteral("problems")).toStringList().isEmpty())
        << r.value(QStringLiteral("problems")).toStringList().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(combined(*w).front().privateKey().view(), crypto::derive(Network::btc, whole).privateKey().view());

    // A search of whole keys again: the cards show whole keys in the network's form.
    w->search().setSplitKey(false);
    searchUntilMatches(*w, 1);
    EXPECT_FALSE(held.partialFor());
    QTest::qWait(100);
    showNewestCards(*w);
    EXPECT_EQ(w->visibleItems(QStringLiteral("valueText")).value(1)->property("text").toString().size(), 52);
    EXPECT_TRUE(w->visibleItems(QStringLiteral("partialNote")).isEmpty());
}

// Without a public key to search with, Start says why and nothing runs.
TEST_F(SplitKeyWindowTest, AnUnusablePublicKeyStartsNoSearch) {
    save(QStringLiteral("show_security_warning"), false);
    auto w = open();
    w->click(QStringLiteral("splitKeySwitch"));
    const struct {
        std::string key;
        const char* says;
    } cases[] = {
        {"", "Enter the public key P to search with"},
        {"02abc", "Not a secp256k1 public key"},
        {std::string(kGeneratorHex) + "0", "Not a secp256k1 public key"},
        {"02" + std::string(64, '0'), "Not a secp256k1 public key"},  // x = 0 lies on no point of the curve
        {std::string("04") + (kGeneratorHex + 2) + std::string(64, '1'), "Not a secp256k1 public key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Status::clear(*w);
        w->search().setPublicKey(QString::fromStdString(c.key));
        w->click(QStringLiteral("startButton"));
        EXPECT_TRUE(waitUntil([&] { return errors(*w).startsWith(QString::fromLatin1(c.says)); })) << errors(*w).toStdString();
        EXPECT_FALSE(w->run().isRunning());
        EXPECT_EQ(w->run().totalHashes(), 0);
    }
    // Typed into the field, the reason shows under it before Start.
    w->replaceText(w->item(QStringLiteral("publicKeyField")), QStringLiteral("03xyz"));
    EXPECT_TRUE(text(*w, QStringLiteral("publicKeyNote")).startsWith(QStringLiteral("Not a secp256k1 public key")));
    w->replaceText(w->item(QStringLiteral("publicKeyField")), QString::fromLatin1(kGeneratorHex));
    EXPECT_FALSE(w->item(QStringLiteral("publicKeyNote"))->isVisible());
}

// A device's enqueue fails while this is set: what a lost card or a driver's error looks like.
std::atomic<bool> failDeviceEnqueues{false};
namespace orlim::device::seam {
int enqueueResult(const char*) { return failDeviceEnqueues ? -5 : 0; }  // CL_OUT_OF_RESOURCES
}  // namespace orlim::device::seam

// The Compute list looks for the OpenCL devices once opened and offers the one that passed its
// self-test, named as the driver names it, alone and beside the processor, with a speed
// measured on it. A search there holds the matches alone, each of which re-derives (beside the
// processor, with a public key P: partial keys that re-derive with P), and keeps its pattern;
// the export menu says that what is held is the matches. A device failing mid-search is told
// once, as an error; what it found stays; alone the search stops, beside the processor it goes
// on; the device is then unusable.
TEST_F(WindowTest, ASearchOnAnOpenCLDeviceHoldsMatchesThatRederive) {
    const auto infos = device::listDevices();
    if (infos.empty()) GTEST_SKIP() << "no OpenCL device on this machine";
    const QString name = QString::fromStdString(infos[0].name);
    const auto generator = crypto::parsePublicKey(kGeneratorHex);
    ASSERT_TRUE(generator);
    save(QStringLiteral("show_security_warning"), false);
    for (const bool withProcessor : {false, true}) {
        SCOPED_TRACE(withProcessor ? "beside the processor, with P" : "alone");
        auto w = open();
        EXPECT_EQ(w->search().computeNames(), QStringList{QStringLiteral("Processor")});
        w->click(QStringLiteral("computeBox"));
        ASSERT_TRUE(waitUntil([&] { return w->search().computeNames().contains(name); }, 60000))
            << w->search().computeNames().join(u'|').toStdString();
        QTest::keyClick(w->window(), Qt::Key_Escape);
        QTest::qWait(300);  // the list's closing transition ends before the form takes clicks again
        const QString choice = withProcessor ? name + QStringLiteral(" and the processor") : name;
        const int index = w->search().computeNames().indexOf(choice);
        ASSERT_GT(index, 0) << w->search().computeNames().join(u'|').toStdString();
        w->search().setCompute(index);
        EXPECT_TRUE(w->search().usesDevice());
        EXPECT_EQ(w->item(QStringLiteral("computeBox"))->property("displayText").toString(), choice);
        EXPECT_EQ(w->item(QStringLiteral("threadSlider"))->isEnabled(), withProcessor);
        EXPECT_NE(w->run().speedText(), QStringLiteral("—"));
        if (withProcessor) {
            w->search().setSplitKey(true);
            w->search().setPublicKey(QString::fromLatin1(kGeneratorHex));
        }

        w->type(QStringLiteral("prefixField"), QStringLiteral("1"));  // "11": one address in 58
        w->click(QStringLiteral("startButton"));
        ASSERT_TRUE(w->run().isRunning()) << Status::error(*w).toStdString();
        EXPECT_TRUE(w->item(QStringLiteral("prefixField"))->property("readOnly").toBool());
        ASSERT_TRUE(waitUntil([&] { return w->scope().foundCount() >= 20; }, 60000));
        if (!withProcessor) {
            // Stop waits for the batches under way at most; the search then starts again.
            QElapsedTimer stopping;
            stopping.start();
            w->click(QStringLiteral("startButton"));
            std::printf("[   INFO   ] Stop took %lld ms\n", static_cast<long long>(stopping.elapsed()));
            ASSERT_FALSE(w->run().isRunning());
            w->click(QStringLiteral("startButton"));
            ASSERT_TRUE(w->run().isRunning());
            ASSERT_TRUE(waitUntil([&] { return w->scope().foundCount() >= 20; }, 60000));
        }

        failDeviceEnqueues = true;
        ASSERT_TRUE(waitUntil([&] { return !Status::error(*w).isEmpty(); }, 10000));
        const int found = w->scope().foundCount();
        const QString told = Status::error(*w);
        EXPECT_TRUE(told.startsWith(withProcessor ? QStringLiteral("The OpenCL device failed; the search goes on")
                                                  : QStringLiteral("The OpenCL device failed and the search stopped")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(name)) << told.toStdString();
        const qint64 total = w->run().totalHashes();
        QTest::qWait(500);
        failDeviceEnqueues = false;
        EXPECT_EQ(w->run().isRunning(), withProcessor);
        if (withProcessor) {
            EXPECT_GT(w->run().totalHashes(), total);
            w->click(QStringLiteral("startButton"));
        }
        EXPECT_GE(w->scope().foundCount(), found);
        EXPECT_EQ(w->visibleItems(QStringLiteral("statusErrorText")).size(), 1);
        EXPECT_EQ(w->search().compute(), 0);
        const QStringList names = w->search().computeNames();
        EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                [&](const QString& n) { return n.startsWith(name + QStringLiteral(": unusable (")); }))
            << names.join(u'|').toStdString();

        // Only matches are held, and every one is a real key of its address, or with P a
        // partial key s whose P + s·G has that address.
        const ResultsNotifier& results = w->scope().resultsListProvider();
        EXPECT_EQ(results.partialFor().has_value(), withProcessor);
        std::size_t held = 0;
        results.forEachHeld([&](const GeneratorResult& r) {
            ++held;
            EXPECT_TRUE(r.address().view().starts_with("11")) << r.address().view();
            EXPECT_TRUE(withProcessor ? crypto::splitKeyRederivesTo(r.network(), *generator, r.address().view(), r.keyBytes())
                                      : crypto::rederivesTo(r))
                << r.address().view();
        });
        EXPECT_EQ(held, static_cast<std::size_t>(w->scope().foundCount()));
        EXPECT_TRUE(w->run().heldMatchesOnly());
        w->click(QStringLiteral("exportButton"));
        ASSERT_TRUE(waitUntil([&] { return w->isOpen(QStringLiteral("exportMenu")); }));
        EXPECT_EQ(w->find(QStringLiteral("exportAllItem"))->property("text").toString(),
                  QStringLiteral("All held pairs (TSV): matches only, from the OpenCL device"));
        QTest::keyClick(w->window(), Qt::Key_Escape);
        Status::clear(*w);
    }
}
