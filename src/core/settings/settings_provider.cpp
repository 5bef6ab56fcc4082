// SPDX-License-Identifier: MIT
#include "core/settings/settings_provider.h"

#include <QFileInfo>

#include "l10n/language_code.h"

namespace orlim {

namespace {

// Reads and writes the saved preferences: a store over QSettings, an in-memory one, and the
// readers and writers of the search form, the window geometry and the settings record on top of
// them. Reading is forgiving, since a value that is absent or malformed comes back as nullopt and
// the caller's default applies. Writing is strict: QSettingsStore passes every change through
// commit, which syncs it and turns a QSettings error into a StoreError. SettingsNotifier depends
// on that, writing first and publishing a new record through replace only if nothing was thrown.
const char* statusText(QSettings::Status status) {
    switch (status) {
    case QSettings::NoError: return "no error";
    case QSettings::AccessError: return "access error";
    case QSettings::FormatError: return "format error";
    }
    return "unknown error";
}

std::string quoted(const QString& text) {
    // Appended piece by piece: GCC 12 at -O3 warns (wrongly) about `"\"" + std::string`.
    std::string out(1, '"');
    out += text.toStdString();
    out += '"';
    return out;
}

}  // namespace

// QVariant's own conversion decides here, so a stored text such as "yes" reads as true, while
// QSettingsStore gives nullopt for it.
std::optional<bool> MemoryStore::readBool(const QString& key) const {
    const auto it = values_.constFind(key);
    return it == values_.cend() ? std::nullopt : std::optional<bool>(it->toBool());
}

std::optional<QString> MemoryStore::readString(const QString& key) const {
    const auto it = values_.constFind(key);
    return it == values_.cend() ? std::nullopt : std::optional<QString>(it->toString());
}

// --- QSettingsStore -------------------------------------------------------------------------

QSettingsStore::QSettingsStore() : settings_(makeSettings()) {}

// path_ is declared before settings_ and so is initialised first; makeSettings reads it.
QSettingsStore::QSettingsStore(const QString& path) : path_(path), settings_(makeSettings()) {}

std::unique_ptr<QSettings> QSettingsStore::makeSettings() const {
    if (path_) return std::make_unique<QSettings>(*path_, QSettings::IniFormat);
    return std::make_unique<QSettings>();
}

// The constructor alone checks nothing. When checkReadable throws, the half-made store is
// destroyed and the caller gets no object.
std::unique_ptr<QSettingsStore> QSettingsStore::open() {
    auto store = std::make_unique<QSettingsStore>();
    store->checkReadable();
    return store;
}

std::unique_ptr<QSettingsStore> QSettingsStore::open(const QString& path) {
    auto store = std::make_unique<QSettingsStore>(path);
    store->checkReadable();
    return store;
}

QString QSettingsStore::location() const { return settings_->fileName(); }

void QSettingsStore::checkReadable() const {
    // QSettings reads a file it cannot open as an empty store and says nothing, so a settings
    // file that is there but is no readable file must be caught by looking at it.
    const QFileInfo file(settings_->fileName());
    // A file that does not exist yet passes, as on a first run. A directory of that name exists
    // but is no file, so it is refused.
    if (file.exists() && (!file.isFile() || !file.isReadable())) {
        throw StoreError("cannot read the settings file " + quoted(file.filePath()) +
                         ": it is not a readable file");
    }
    // The status is asked for after the sync, so that it covers what reading the file has just
    // turned up.
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        throw StoreError("cannot read the settings file " + quoted(file.filePath()) + ": " +
                         statusText(settings_->status()));
    }
}

// Accepts a real boolean, or the words true and false in any case and with blanks around them: "
// True " gives true, "1" gives nullopt.
std::optional<bool> QSettingsStore::readBool(const QString& key) const {
    if (!settings_->contains(key)) return std::nullopt;
    const QVariant value = settings_->value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // An ini file keeps every value as text.
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true") return true;
    if (text == u"false") return false;
    return std::nullopt;  // not a boolean: as good as absent
}

std::optional<QString> QSettingsStore::readString(const QString& key) const {
    // Tells a missing key from one stored with an empty text, which is returned as an empty
    // string.
    if (!settings_->contains(key)) return std::nullopt;
    const QVariant value = settings_->value(key);
    if (!value.canConvert<QString>()) return std::nullopt;
    return value.toString();
}

void QSettingsStore::writeBool(const QString& key, bool value) {
    // setValue changes only the copy in memory; commit brings it to disk or throws.
    settings_->setValue(key, value);
    commit("write " + quoted(key));
}

void QSettingsStore::writeString(const QString& key, const QString& value) {
    settings_->setValue(key, value);
    commit("write " + quoted(key));
}

void QSettingsStore::remove(const QString& key) {
    settings_->remove(key);
    commit("remove " + quoted(key));
}

void QSettingsStore::commit(const std::string& what) {
    settings_->sync();
    const QSettings::Status status = settings_->status();
    if (status == QSettings::NoError) return;
    // Taken now because the object that knows the name is destroyed below, before the message is
    // built.
    const QString file = settings_->fileName();
    // QSettings keeps its first error for good and holds the refused change in memory; a fresh
    // object forgets both, so the next write is judged on its own and reads show the disk again.
    settings_.reset();
    // Made only after the old object is gone: QSettings objects open on the same file in one
    // process see each other's unsaved changes.
    settings_ = makeSettings();
    throw StoreError("the settings store could not " + what + " in " +
                     quoted(file) + ": " + statusText(status));
}

// --- RememberedSearch -----------------------------------------------------------------------

namespace {
const QLatin1String kLastNetwork{"last_network"}, kLastPrefix{"last_prefix"}, kLastSuffix{"last_suffix"},
    kLastContains{"last_contains"}, kLastCaseSensitive{"last_case_sensitive"}, kLastThreads{"last_threads"},
    kLastStopAfter{"last_stop_after"};

// The number is stored as text. `ok` must be checked besides the range, because toInt gives 0 for
// "abc", and 0 is within the range of stopAfter.
std::optional<int> readInt(const PreferencesStore& store, QLatin1String key, int min, int max) {
    const auto text = store.readString(key);
    if (!text) return std::nullopt;
    bool ok = false;
    const int v = text->toInt(&ok);
    if (!ok || v < min || v > max) return std::nullopt;
    return v;
}
}  // namespace

RememberedSearch RememberedSearch::read(const PreferencesStore& store) {
    RememberedSearch r;
    r.network = store.readString(kLastNetwork);
    r.prefixField = store.readString(kLastPrefix);
    r.suffix = store.readString(kLastSuffix);
    r.contains = store.readString(kLastContains);
    r.caseSensitive = store.readBool(kLastCaseSensitive);
    r.threads = readInt(store, kLastThreads, 1, 16);
    r.stopAfter = readInt(store, kLastStopAfter, 0, kMaxStopAfter);
    return r;
}

// Fields are written one at a time, so when one is refused the earlier ones stay written and the
// later ones are not tried.
void RememberedSearch::write(PreferencesStore& store) const {
    const auto text = [&store](QLatin1String key, const std::optional<QString>& v) {
        // An absent key compares as nullopt, which differs from any set value, so it is written.
        // Skipping equal values spares a sync to disk for each.
        if (v && store.readString(key) != v) store.writeString(key, *v);
    };
    text(kLastNetwork, network);
    text(kLastPrefix, prefixField);
    text(kLastSuffix, suffix);
    text(kLastContains, contains);
    if (caseSensitive && store.readBool(kLastCaseSensitive) != caseSensitive)
        store.writeBool(kLastCaseSensitive, *caseSensitive);
    if (threads) text(kLastThreads, QString::number(*threads));
    if (stopAfter) text(kLastStopAfter, QString::number(*stopAfter));
}

// --- RememberedWindow -----------------------------------------------------------------------

namespace {
QString geometryText(const QRect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
}  // namespace

// "10,20,800,600" gives a rectangle at 10,20 that is 800 wide and 600 high; "10,20,800" has three
// parts and gives nullopt.
std::optional<QRect> RememberedWindow::read(const PreferencesStore& store) {
    const auto text = store.readString(kWindowGeometryKey);
    if (!text) return std::nullopt;
    const QStringList parts = text->split(u',');
    if (parts.size() != 4) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    // Only the size must be positive. The corner may be negative, as on a screen left of or above
    // the main one.
    if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

void RememberedWindow::write(PreferencesStore& store, const QRect& geometry) {
    const QString text = geometryText(geometry);
    if (store.readString(kWindowGeometryKey) != text) store.writeString(kWindowGeometryKey, text);
}

// --- SettingsState --------------------------------------------------------------------------

SettingsState::SettingsState(bool showSecurityWarning, std::optional<QString> locale, bool notifyOnMatch)
    : showSecurityWarning_(showSecurityWarning), locale_(std::move(locale)), notifyOnMatch_(notifyOnMatch) {}

SettingsState SettingsState::copyWith(const Changes& c) const {
    std::optional<QString> locale;
    // An absent c.locale means "keep", so it cannot also mean "remove"; clearLocale says that and
    // is tested first.
    if (!c.clearLocale) locale = c.locale ? c.locale : locale_;
    return SettingsState(c.showSecurityWarning.value_or(showSecurityWarning_), std::move(locale),
                         c.notifyOnMatch.value_or(notifyOnMatch_));
}

SettingsState SettingsState::copyWith() const { return copyWith(Changes{}); }

// --- SettingsNotifier -----------------------------------------------------------------------

SettingsNotifier::SettingsNotifier(PreferencesStore& store, QObject* parent)
    : QObject(parent), store_(store) {
    // Queued connections need the type registered to carry the arguments of stateChanged.
    qRegisterMetaType<std::shared_ptr<const SettingsState>>();
    // The store is read just this once; afterwards the getters answer from state_.
    state_ = std::make_shared<const SettingsState>(
        store_.readBool(kShowSecurityWarningKey).value_or(true), store_.readString(kAppLocaleKey),
        store_.readBool(kNotifyOnMatchKey).value_or(true));
}

void SettingsNotifier::setLocale(const std::optional<QString>& locale) {
    if (!locale) {
        store_.remove(kAppLocaleKey);
        replace(state_->copyWith({.clearLocale = true}));
        return;
    }
    store_.writeString(kAppLocaleKey, canonicalLanguageCode(*locale));
    // The state keeps "iw" for this run although "he" was stored; the next start reads "he".
    replace(state_->copyWith({.locale = *locale}));
}

void SettingsNotifier::setDontShowAgain() {
    store_.writeBool(kShowSecurityWarningKey, false);
    replace(state_->copyWith({.showSecurityWarning = false}));
}

bool SettingsNotifier::requestLocale(const QString& code) {
    try {
        // Only StoreError becomes false; any other exception goes on to the caller.
        setLocale(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

bool SettingsNotifier::requestDontShowAgain() {
    try {
        setDontShowAgain();
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

bool SettingsNotifier::requestNotifyOnMatch(bool on) {
    try {
        store_.writeBool(kNotifyOnMatchKey, on);
    } catch (const StoreError&) {
        return false;
    }
    // Reached only when the store took the value, so a refusal publishes nothing.
    replace(state_->copyWith({.notifyOnMatch = on}));
    return true;
}

// state_ is exchanged before the signal, so a slot that asks state() already gets the new record.
// The signal holds its own pointers to both records, which keeps the previous one alive while
// slots compare them.
void SettingsNotifier::replace(SettingsState next) {
    auto previous = std::exchange(state_, std::make_shared<const SettingsState>(std::move(next)));
    Q_EMIT stateChanged(std::move(previous), state_);
}

}  // namespace orlim
