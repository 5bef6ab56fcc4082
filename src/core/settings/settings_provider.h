// SPDX-License-Identifier: MIT
// The two settings that outlive a run, the interface language and the security warning flag,
// and the preferences store they are kept in.
#pragma once

#include <QObject>
#include <QRect>
#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace orlim {

/** A preferences store did not take a write or removal, or cannot be read at all. */
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& what) : std::runtime_error(what) {}
};

/**
 * The platform's key-value preferences store as the settings use it. Reads are immediate and
 * give nullopt for a key that is not stored; writes and removals throw StoreError when the
 * store does not take them.
 */
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    [[nodiscard]] virtual std::optional<bool> readBool(const QString& key) const = 0;
    [[nodiscard]] virtual std::optional<QString> readString(const QString& key) const = 0;
    virtual void writeBool(const QString& key, bool value) = 0;
    virtual void writeString(const QString& key, const QString& value) = 0;
    /** Removing a key that is not stored is no error. */
    virtual void remove(const QString& key) = 0;
    /** The file that keeps the values, for the user to find it; empty when nothing is kept. */
    [[nodiscard]] virtual QString location() const { return {}; }

protected:
    PreferencesStore() = default;
    PreferencesStore(const PreferencesStore&) = default;
    PreferencesStore& operator=(const PreferencesStore&) = default;
};

/**
 * The store over QSettings. Every write is synced to disk at once, so a write that returns has
 * been kept and one that the disk refuses throws instead of passing unnoticed.
 */
class QSettingsStore final : public PreferencesStore {
public:
    /** The platform's standard place, named by the organisation and application names that
     *  start-up has set on QCoreApplication. */
    QSettingsStore();
    /** An ini file at `path`, for tests and tools. */
    explicit QSettingsStore(const QString& path);

    /**
     * Opens the store in its standard place (or at `path`) and checks that it can be read;
     * throws StoreError, naming the file, when it cannot, so that start-up can say so and go on
     * with the defaults.
     */
    [[nodiscard]] static std::unique_ptr<QSettingsStore> open();
    [[nodiscard]] static std::unique_ptr<QSettingsStore> open(const QString& path);

    [[nodiscard]] std::optional<bool> readBool(const QString& key) const override;
    [[nodiscard]] std::optional<QString> readString(const QString& key) const override;
    void writeBool(const QString& key, bool value) override;
    void writeString(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    [[nodiscard]] QString location() const override;

private:
    void checkReadable() const;
    /** Syncs to disk; on failure throws StoreError describing `what`. */
    void commit(const std::string& what);
    [[nodiscard]] std::unique_ptr<QSettings> makeSettings() const;

    std::optional<QString> path_;  // nullopt: the platform's standard place
    std::unique_ptr<QSettings> settings_;
};

/**
 * A store that keeps its values for the life of the object only: what start-up falls back on
 * when the real store cannot be read, and a store for tests.
 */
class MemoryStore final : public PreferencesStore {
public:
    [[nodiscard]] std::optional<bool> readBool(const QString& key) const override;
    [[nodiscard]] std::optional<QString> readString(const QString& key) const override;
    void writeBool(const QString& key, bool value) override { values_[key] = value; }
    void writeString(const QString& key, const QString& value) override { values_[key] = value; }
    void remove(const QString& key) override { values_.remove(key); }

private:
    QVariantMap values_;
};

/**
 * The persisted settings. A record: never changed after creation, and two records are equal
 * only when they are the same object, so every new record is a change to whoever watches.
 */
class SettingsState {
public:
    explicit SettingsState(bool showSecurityWarning = true,
                           std::optional<QString> locale = std::nullopt, bool notifyOnMatch = true);
    SettingsState(const SettingsState&) = default;
    SettingsState& operator=(const SettingsState&) = delete;

    /** Whether the home screen shows the security warning after it has been drawn. */
    [[nodiscard]] bool showSecurityWarning() const noexcept { return showSecurityWarning_; }
    /** The language the user chose, a bare code such as "ja"; nullopt: follow the system. */
    [[nodiscard]] const std::optional<QString>& locale() const noexcept { return locale_; }
    /** Whether a match found while the window is in the background is announced. */
    [[nodiscard]] bool notifyOnMatch() const noexcept { return notifyOnMatch_; }

    /** The fields copyWith may change; an absent one keeps this record's value. */
    struct Changes;
    [[nodiscard]] SettingsState copyWith(const Changes& changes) const;
    [[nodiscard]] SettingsState copyWith() const;

    friend bool operator==(const SettingsState& a, const SettingsState& b) noexcept {
        return &a == &b;
    }

private:
    bool showSecurityWarning_;
    std::optional<QString> locale_;
    bool notifyOnMatch_;
};

struct SettingsState::Changes {
    std::optional<bool> showSecurityWarning;
    std::optional<QString> locale;
    bool clearLocale = false;  // true: the new record has no locale, whatever `locale` says
    std::optional<bool> notifyOnMatch;
};

/** The keys of the preferences store; the program uses no others. */
inline constexpr QLatin1String kAppLocaleKey{"app_locale"};
inline constexpr QLatin1String kShowSecurityWarningKey{"show_security_warning"};
inline constexpr QLatin1String kNotifyOnMatchKey{"notify_on_match"};
inline constexpr QLatin1String kWindowGeometryKey{"window_geometry"};

/**
 * The window's place and size as the user last left it, "x,y,width,height" under
 * "window_geometry" (the corner of its frame and the size of its inside): where the window
 * opens next time while that still lies on a screen.
 */
struct RememberedWindow {
    /** What `store` holds; nullopt when nothing is, or not four whole numbers with a size. */
    [[nodiscard]] static std::optional<QRect> read(const PreferencesStore& store);
    /** Stores `geometry` unless the store holds it already; throws StoreError. */
    static void write(PreferencesStore& store, const QRect& geometry);
};

/**
 * The search form as the user last left it, restored at the next start. Every field is
 * optional: what is missing or cannot be read is left to the default.
 */
struct RememberedSearch {
    std::optional<QString> network;  // the command line's code: "btc"
    std::optional<QString> prefixField, suffix, contains;
    std::optional<bool> caseSensitive;
    std::optional<int> threads;    // 1 … 16
    std::optional<int> stopAfter;  // 0 (never) … kMaxStopAfter
    static constexpr int kMaxStopAfter = 1'000'000;

    /** Reads what `store` holds; values out of range or of the wrong form are left out. */
    [[nodiscard]] static RememberedSearch read(const PreferencesStore& store);
    /** Writes every field that is set and differs from what `store` holds; throws StoreError. */
    void write(PreferencesStore& store) const;
};

/**
 * Owns the current SettingsState. Each operation writes the store first and replaces the state
 * only once the write has been taken; a refused write leaves the state as it was and throws
 * StoreError. Every successful call publishes a new record, even when nothing changed.
 */
class SettingsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString locale READ localeCode NOTIFY stateChanged)
    Q_PROPERTY(bool showSecurityWarning READ showSecurityWarning NOTIFY stateChanged)
    Q_PROPERTY(bool notifyOnMatch READ notifyOnMatch NOTIFY stateChanged)

public:
    /** Reads the initial state from `store`, which must outlive the notifier. */
    explicit SettingsNotifier(PreferencesStore& store, QObject* parent = nullptr);

    [[nodiscard]] std::shared_ptr<const SettingsState> state() const { return state_; }

    /**
     * nullopt: remove the saved language (follow the system again). A code: store its
     * canonical form ("iw" is stored as "he") and keep the very code passed in the state.
     */
    void setLocale(const std::optional<QString>& locale);
    /** Stores false under "show_security_warning" and turns the warning off. */
    void setDontShowAgain();

    /** The saved language, empty when there is none. */
    [[nodiscard]] QString localeCode() const { return state_->locale().value_or(QString()); }
    [[nodiscard]] bool showSecurityWarning() const { return state_->showSecurityWarning(); }
    [[nodiscard]] bool notifyOnMatch() const { return state_->notifyOnMatch(); }
    /** Stores the switch under "notify_on_match"; false, state unchanged, when refused. */
    Q_INVOKABLE bool requestNotifyOnMatch(bool on);

    /** setLocale for the window: an empty code goes back to the system language. Returns
     *  false, with the state unchanged, when the store refused the write. */
    Q_INVOKABLE bool requestLocale(const QString& code);
    /** setDontShowAgain for the window; false when the store refused the write. */
    Q_INVOKABLE bool requestDontShowAgain();

Q_SIGNALS:
    void stateChanged(std::shared_ptr<const orlim::SettingsState> previous,
                      std::shared_ptr<const orlim::SettingsState> next);

private:
    void replace(SettingsState next);

    PreferencesStore& store_;
    std::shared_ptr<const SettingsState> state_;
};

}  // namespace orlim

Q_DECLARE_METATYPE(std::shared_ptr<const orlim::SettingsState>)
