// SPDX-License-Identifier: MIT
// The persisted settings: what a fresh store yields, what each operation writes under which key,
// that a refused write changes nothing, and that values survive a restart.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <vector>

#include "core/settings/settings_provider.h"

using namespace orlim;

namespace {

using StatePtr = std::shared_ptr<const SettingsState>;

/** A store in memory that can be told to refuse every write and removal. */
class FakeStore final : public PreferencesStore {
public:
    // A key's type is decided by the map it sits in, so the same key may stand in both; that is
    // why remove() erases from the two of them.
    std::map<QString, bool> bools;
    std::map<QString, QString> strings;
    // Only writes and removals look at this flag. Reads keep working while it is set, so a test
    // can still inspect what the store holds after a refusal.
    bool refuse = false;

    std::optional<bool> readBool(const QString& key) const override {
        const auto it = bools.find(key);
        // The cast gives both arms of the conditional one type. A stored false comes back as an
        // optional that holds false, which is distinct from the nullopt of a missing key.
        return it == bools.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    std::optional<QString> readString(const QString& key) const override {
        const auto it = strings.find(key);
        return it == strings.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void writeBool(const QString& key, bool value) override {
        // The check comes before the map is touched, so a refused write leaves the previous value
        // in place.
        check();
        bools[key] = value;
    }
    void writeString(const QString& key, const QString& value) override {
        check();
        strings[key] = value;
    }
    void remove(const QString& key) override {
        check();
        // Erasing a key that is absent does nothing, so removing a setting that was not saved
        // succeeds.
        bools.erase(key);
        strings.erase(key);
    }

private:
    void check() const {
        if (refuse) throw StoreError("fake store refuses");
    }
};

/** Records every published pair (previous, next). */
struct Published {
    // The shared pointers keep each recorded state alive, so comparing them by address later
    // cannot confuse an old record with a new one at a reused address.
    std::vector<std::pair<StatePtr, StatePtr>> changes;
    explicit Published(SettingsNotifier& n) {
        // With no context object the lambda runs directly inside the emitting call, so changes is
        // up to date once a setter returns. The connection also does not end with this object: it
        // captures this, so a Published must stay where it was built and no setting may change
        // after it is gone.
        QObject::connect(&n, &SettingsNotifier::stateChanged,
                         [this](StatePtr previous, StatePtr next) {
                             changes.emplace_back(std::move(previous), std::move(next));
                         });
    }
};

class SettingsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    // Built from dir_, so it must stay declared after it: members are initialized in declaration
    // order.
    QString path_ = dir_.filePath(QStringLiteral("orlim.ini"));

    /** The ini file as text, for checks that do not go through QSettings. */
    QString fileText() const {
        QFile f(path_);
        // A file that cannot be opened reads as an empty text.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }
    void writeFile(const QByteArray& text) const {
        QFile f(path_);
        // ASSERT_TRUE returns from the function it stands in, which is why this helper has to
        // return void. On failure it leaves only the helper, and the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text reaches the disk at the latest when f is destroyed on return, so a store opened
        // afterwards sees it.
        f.write(text);
    }
};

}  // namespace

TEST(SettingsStateTest, CopyWith) {
    const SettingsState base(true, QStringLiteral("ja"));
    struct Case {
        const char* what;
        // A field left out of the initializer means "keep what base has". Clearing needs its own
        // flag because an unset locale already stands for "no change".
        SettingsState::Changes changes;
        bool show;
        std::optional<QString> locale;
    };
    const Case cases[] = {
        {"nothing", {}, true, QStringLiteral("ja")},
        {"warning only", {.showSecurityWarning = false}, false, QStringLiteral("ja")},
        {"locale only", {.locale = QStringLiteral("th")}, true, QStringLiteral("th")},
        {"clear", {.clearLocale = true}, true, std::nullopt},
        {"clear wins over a locale", {.locale = QStringLiteral("ko"), .clearLocale = true}, true,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const SettingsState next = base.copyWith(c.changes);
        EXPECT_EQ(next.showSecurityWarning(), c.show) << c.what;
        EXPECT_EQ(next.locale(), c.locale) << c.what;
        // This holds even for the "nothing" case: equality follows the identity of a record and
        // not its fields, so a copy differs from its source.
        EXPECT_FALSE(next == base) << c.what;
    }
    const SettingsState same = base.copyWith();
    EXPECT_FALSE(same == base);  // equal fields, another record
    EXPECT_TRUE(base == base);
    EXPECT_EQ(same.locale(), base.locale());
}

// The window's place is read back only as four whole numbers with a size; anything else is left
// to the default, and an unchanged place is not written again.
TEST(RememberedWindowTest, ReadsOnlyAPlaceWithASizeAndWritesOnlyChanges) {
    const struct {
        // The order is x, y, width, height: "30,50,600,450" is a window 600 by 450 at (30, 50).
        // Negative positions are accepted, while a width of 0 or a height of -1 makes the whole
        // text invalid.
        const char* stored;
        std::optional<QRect> read;
    } cases[] = {
        {"30,50,600,450", QRect(30, 50, 600, 450)},
        {"-1366,-20,800,600", QRect(-1366, -20, 800, 600)},  // a screen left of the primary one
        {" 30, 50, 600, 450", QRect(30, 50, 600, 450)},
        {"30,50,0,450", std::nullopt},
        {"30,50,600,-1", std::nullopt},
        {"30,50,600", std::nullopt},
        {"30,50,600,450,1", std::nullopt},
        {"30,50,wide,450", std::nullopt},
        {"30.5,50,600,450", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        FakeStore store;
        store.strings[kWindowGeometryKey] = QString::fromLatin1(c.stored);
        EXPECT_EQ(RememberedWindow::read(store), c.read) << c.stored;
    }
    FakeStore store;
    // Here the key is missing altogether, unlike the table's last case, where it is present with
    // an empty text.
    EXPECT_EQ(RememberedWindow::read(store), std::nullopt);
    RememberedWindow::write(store, QRect(-8, 40, 960, 692));
    EXPECT_EQ(store.strings[kWindowGeometryKey], QStringLiteral("-8,40,960,692"));
    EXPECT_EQ(RememberedWindow::read(store), QRect(-8, 40, 960, 692));
    store.refuse = true;
    // The rectangle equals the stored one, so write() must return without calling the store; any
    // call to writeString() would throw from check().
    EXPECT_NO_THROW(RememberedWindow::write(store, QRect(-8, 40, 960, 692)));  // nothing to write
    // Moving x from -8 to 0 is enough to count as a change, so this time the store is asked and
    // its refusal reaches the caller.
    EXPECT_THROW(RememberedWindow::write(store, QRect(0, 40, 960, 692)), StoreError);
}

TEST_F(SettingsFileTest, EmptyStoreShowsTheWarningAndFollowsTheSystem) {
    auto store = QSettingsStore::open(path_);
    SettingsNotifier notifier(*store);
    EXPECT_TRUE(notifier.state()->showSecurityWarning());
    EXPECT_EQ(notifier.state()->locale(), std::nullopt);
    // The property shows an unset locale as an empty string, the same form requestLocale() takes
    // as the wish to remove it.
    EXPECT_EQ(notifier.property("locale").toString(), QString());
    EXPECT_TRUE(notifier.property("showSecurityWarning").toBool());
}

TEST_F(SettingsFileTest, ReadsTheKeysAsWrittenOutside) {
    // An unknown code is kept as given; the interface falls back to English on its own.
    writeFile("[General]\napp_locale=xx\nshow_security_warning=false\n");
    // The file has to be written before the store is built on it. QSettings reads the [General]
    // section as keys without a group, hence plain app_locale.
    QSettingsStore store(path_);
    const SettingsNotifier notifier(store);
    EXPECT_EQ(notifier.state()->locale(), QStringLiteral("xx"));
    EXPECT_FALSE(notifier.state()->showSecurityWarning());
}

TEST_F(SettingsFileTest, LocaleAndItsRemovalSurviveARestart) {
    {
        // The inner scope stands in for one run of the program: store and notifier are gone at its
        // end, so the next pair can know the locale only from the file.
        QSettingsStore store(path_);
        SettingsNotifier notifier(store);
        Published published(notifier);
        notifier.setLocale(QStringLiteral("th"));
        EXPECT_EQ(notifier.state()->locale(), QStringLiteral("th"));
        EXPECT_EQ(notifier.localeCode(), u"th");
        ASSERT_EQ(published.changes.size(), 1u);
    }
    EXPECT_TRUE(fileText().contains(u"app_locale=th")) << fileText().toStdString();
    {
        QSettingsStore store(path_);
        SettingsNotifier notifier(store);
        EXPECT_EQ(notifier.state()->locale(), QStringLiteral("th"));
        notifier.setLocale(std::nullopt);
        EXPECT_EQ(notifier.state()->locale(), std::nullopt);
    }
    EXPECT_FALSE(fileText().contains(u"app_locale"));
    QSettingsStore store(path_);
    EXPECT_EQ(SettingsNotifier(store).state()->locale(), std::nullopt);
}

TEST_F(SettingsFileTest, RemovingWhenNothingIsSavedPublishesANewRecord) {
    QSettingsStore store(path_);
    SettingsNotifier notifier(store);
    Published published(notifier);
    const StatePtr before = notifier.state();
    notifier.setLocale(std::nullopt);
    ASSERT_EQ(published.changes.size(), 1u);
    // These compare shared pointers, so they check which record was published and not just its
    // contents: the old one first, then the very object state() now returns.
    EXPECT_EQ(published.changes[0].first, before);
    EXPECT_EQ(published.changes[0].second, notifier.state());
    EXPECT_NE(notifier.state(), before);
    EXPECT_EQ(notifier.state()->locale(), std::nullopt);
}

TEST_F(SettingsFileTest, DontShowAgainPersistsAndPublishesEveryTime) {
    {
        QSettingsStore store(path_);
        SettingsNotifier notifier(store);
        Published published(notifier);
        notifier.setLocale(QStringLiteral("ko"));
        notifier.setDontShowAgain();
        const StatePtr first = notifier.state();
        EXPECT_FALSE(first->showSecurityWarning());
        EXPECT_EQ(first->locale(), QStringLiteral("ko"));  // the other field is kept
        notifier.setDontShowAgain();
        // One change from setLocale() and two from setDontShowAgain(): the repeated call publishes
        // although the flag was already false. Index 2 is that repeat, and its previous record is
        // first.
        ASSERT_EQ(published.changes.size(), 3u);
        EXPECT_EQ(published.changes[2].first, first);
        EXPECT_NE(notifier.state(), first);
        EXPECT_FALSE(notifier.state()->showSecurityWarning());
    }
    EXPECT_TRUE(fileText().contains(u"show_security_warning=false")) << fileText().toStdString();
    QSettingsStore store(path_);
    EXPECT_FALSE(SettingsNotifier(store).state()->showSecurityWarning());
}

TEST_F(SettingsFileTest, StoresTheCanonicalCodeAndKeepsTheLocalePassed) {
    QSettingsStore store(path_);
    SettingsNotifier notifier(store);
    // "iw" is the older code for Hebrew and "he" the current one. The running state keeps the code
    // it was given, while the store receives the canonical form.
    notifier.setLocale(QStringLiteral("iw"));
    EXPECT_EQ(notifier.state()->locale(), QStringLiteral("iw"));
    EXPECT_EQ(store.readString(QStringLiteral("app_locale")), QStringLiteral("he"));
    EXPECT_TRUE(fileText().contains(u"app_locale=he"));
}

TEST(SettingsNotifierTest, RefusedWritesLeaveTheStateAndThrow) {
    FakeStore store;
    store.strings[QStringLiteral("app_locale")] = QStringLiteral("ja");
    SettingsNotifier notifier(store);
    Published published(notifier);
    const StatePtr before = notifier.state();
    // Set only after the notifier has read its starting state, so "ja" is what the refused calls
    // below must leave untouched.
    store.refuse = true;

    EXPECT_THROW(notifier.setLocale(QStringLiteral("ko")), StoreError);
    EXPECT_THROW(notifier.setLocale(std::nullopt), StoreError);
    EXPECT_THROW(notifier.setDontShowAgain(), StoreError);
    // The set functions let StoreError through, while their request counterparts report the same
    // refusal as false.
    EXPECT_FALSE(notifier.requestLocale(QStringLiteral("th")));
    EXPECT_FALSE(notifier.requestLocale(QString()));
    EXPECT_FALSE(notifier.requestDontShowAgain());
    // A pointer comparison: the state must be the same record as before, not an equal replacement.
    EXPECT_EQ(notifier.state(), before);
    EXPECT_TRUE(published.changes.empty());
    EXPECT_EQ(store.strings[QStringLiteral("app_locale")], u"ja");

    store.refuse = false;
    EXPECT_TRUE(notifier.requestLocale(QString()));  // empty: back to the system language
    EXPECT_EQ(notifier.state()->locale(), std::nullopt);
    EXPECT_EQ(store.readString(QStringLiteral("app_locale")), std::nullopt);
    EXPECT_TRUE(notifier.requestLocale(QStringLiteral("zh")));
    EXPECT_EQ(notifier.property("locale").toString(), u"zh");
    EXPECT_TRUE(notifier.requestDontShowAgain());
    EXPECT_EQ(store.readBool(QStringLiteral("show_security_warning")), false);
    // The three accepted requests count here: the removal, "zh" and the warning. The six refused
    // calls added nothing.
    EXPECT_EQ(published.changes.size(), 3u);
}

TEST(QSettingsStoreTest, AFileTheDiskRefusesThrowsAndForgetsTheValue) {
    QTemporaryDir dir;
    // The settings file's parent is a regular file, so nothing can be written under it, even
    // as root.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        // Opening for writing creates the file, which is all that is needed to block the path
        // below it.
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto store = QSettingsStore::open(blocker + QStringLiteral("/orlim.ini"));  // reads as empty
    SettingsNotifier notifier(*store);
    const StatePtr before = notifier.state();

    try {
        notifier.setLocale(QStringLiteral("ja"));
        // Reached only if setLocale() returns normally, which would mean the failed write went
        // unnoticed.
        ADD_FAILURE() << "no error from a store that cannot be written";
    } catch (const StoreError& e) {
        // The message has to name the key, so that the error tells which setting could not be
        // saved.
        EXPECT_NE(std::string(e.what()).find("app_locale"), std::string::npos) << e.what();
    }
    EXPECT_THROW(notifier.setDontShowAgain(), StoreError);
    EXPECT_EQ(notifier.state(), before);
    // QSettings holds a new value in memory until it is synced, so a store that merely reported
    // the error would still answer "ja" here. The failed value must be dropped as well.
    EXPECT_EQ(store->readString(QStringLiteral("app_locale")), std::nullopt);
    EXPECT_EQ(store->readBool(QStringLiteral("show_security_warning")), std::nullopt);

    // Once the disk takes writes again, so does the store: the old error does not stick.
    ASSERT_TRUE(QFile::remove(blocker));
    // With a directory in the blocker's place the same path becomes writable, and the same store
    // and notifier are used again without being reopened.
    ASSERT_TRUE(QDir().mkdir(blocker));
    notifier.setLocale(QStringLiteral("ja"));
    EXPECT_EQ(notifier.state()->locale(), QStringLiteral("ja"));
    EXPECT_EQ(store->readString(QStringLiteral("app_locale")), QStringLiteral("ja"));
}

TEST(QSettingsStoreTest, OpenRejectsAStoreThatCannotBeRead) {
    QTemporaryDir dir;
    // A directory where the settings file should be.
    const QString path = dir.filePath(QStringLiteral("orlim.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("orlim.ini")));
    try {
        (void)QSettingsStore::open(path);
        ADD_FAILURE() << "opened a directory as the settings file";
    } catch (const StoreError& e) {
        // The error has to carry the path, so that the reader learns which file could not be used.
        EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
    }
    // A missing file is an empty store, not an error.
    EXPECT_NO_THROW((void)QSettingsStore::open(dir.filePath(QStringLiteral("new.ini"))));
}
