// SPDX-License-Identifier: MIT
#include "ui/search_controller.h"

#include <algorithm>

#include "core/crypto/split_key.h"
#include "core/device/device_producer.h"
#include "core/pattern/pattern.h"
#include "core/settings/settings_provider.h"
#include "l10n/catalogue.h"
#include "ui/qml_instance.h"

namespace orlim {

namespace {
// Turns the form's fields into one shared search configuration, and works out from it how hard the
// pattern is and what to say under each field. A form action builds a new configuration and stores
// it in the provider; the listener set up in the constructor then refreshes the estimates, saves
// the form and sends the signals. "Stop after", the split-key switch, the public key and the
// compute choice live outside that configuration, so their setters signal for themselves. OpenCL
// devices are opened on a separate thread and handed back through a queued call.
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

SearchController::SearchController(StateScope& scope, const Catalogue& catalogue, QObject* parent)
    : QObject(parent), scope_(scope), catalogue_(catalogue) {
    // Runs before the subscription below, so restoring does not write the form straight back to
    // the store. The listener misses this change, which is why the difficulty is refreshed by hand
    // next.
    restoreLastSearch();
    refreshDifficulty(config());
    // The estimates are refreshed before the signals go out, because the getters that QML reads in
    // answer to them take their values from difficulty_, caselessDifficulty_ and
    // alternativeCounts_.
    configListener_ = scope_.vanityConfigProvider().subscribe([this](const ConfigPtr&, const ConfigPtr& next) {
        refreshDifficulty(*next);
        rememberSearch();
        Q_EMIT configChanged();
        Q_EMIT difficultyChanged();
        Q_EMIT notesChanged();
    });
    // Numbers are written in the interface language.
    connect(&catalogue_, &Catalogue::languageChanged, this, &SearchController::difficultyChanged);
    connect(&catalogue_, &Catalogue::languageChanged, this, &SearchController::notesChanged);
    connect(&catalogue_, &Catalogue::languageChanged, this, &SearchController::computeNamesChanged);
    // A change of the list also changes its texts, but not the reverse: a new language sends
    // computeNamesChanged alone, so the count and the choice stay as they are.
    connect(this, &SearchController::computeChanged, this, &SearchController::computeNamesChanged);
    QmlInstance<SearchController>::set(this);
}

void SearchController::restoreLastSearch() {
    const RememberedSearch last = RememberedSearch::read(scope_.sharedPreferencesProvider());
    stopAfter_ = last.stopAfter.value_or(0);
    const VanityConfig& c = config();
    Network network = c.network();
    if (last.network) (void)parseNetwork(last.network->toStdString(), network);  // unknown: the default
    // An empty prefix field stays "no condition yet", as on a first start.
    const std::string prefixField = last.prefixField.value_or(QString()).toStdString();
    // The values not remembered fall back to the current configuration. The new one is complete
    // before storeConfig replaces the one `c` refers to.
    storeConfig(VanityConfig(network, prefixField.empty() ? c.prefix() : Pattern::prefixFromField(network, prefixField),
                             last.suffix ? last.suffix->toStdString() : c.suffix(),
                             last.contains ? last.contains->toStdString() : c.contains(),
                             last.caseSensitive.value_or(c.caseSensitive()), last.threads.value_or(c.threadCount())));
}

// Saves the prefix as the field shows it, since restoreLastSearch sends it through prefixFromField
// again. The split-key switch, the public key and the compute choice are not saved.
void SearchController::rememberSearch() {
    const VanityConfig& c = config();
    RememberedSearch r;
    r.network = fromUtf8(name(c.network()));
    r.prefixField = prefixField();
    r.suffix = suffix();
    r.contains = contains();
    r.caseSensitive = c.caseSensitive();
    r.threads = static_cast<int>(c.threadCount());
    r.stopAfter = stopAfter_;
    try {
        r.write(scope_.sharedPreferencesProvider());
    } catch (const StoreError&) {
        // Remembering the form is a convenience: a store that refuses costs it, nothing else.
    }
}

// The limit is not part of VanityConfig, so the listener does not run for it: saving and
// signalling happen here. A negative value becomes 0, which means no limit.
void SearchController::setStopAfter(int value) {
    stopAfter_ = std::clamp(value, 0, RememberedSearch::kMaxStopAfter);
    rememberSearch();
    Q_EMIT configChanged();
}

// Takes the configuration as an argument because the listener passes on the one it was just given.
void SearchController::refreshDifficulty(const VanityConfig& c) {
    difficulty_ = orlim::estimateDifficulty(c);
    const ConfigPatterns patterns(c, PatternUse::judging);
    alternativeCounts_ = {patterns.prefix.alternatives().size(), patterns.suffix.alternatives().size(),
                          patterns.contains.alternatives().size()};
    const bool someImpossible = !difficulty_.prefix.impossible.empty() || !difficulty_.suffix.impossible.empty() ||
                                !difficulty_.contains.impossible.empty();
    // The second estimate is made only when case could be the reason for an impossible
    // alternative. Otherwise both are equal, and noteFor does not suggest ignoring case where that
    // would change nothing.
    caselessDifficulty_ = someImpossible && c.caseSensitive()
                              ? orlim::estimateDifficulty(c.copyWith({.caseSensitive = false}))
                              : difficulty_;
}

SearchController::~SearchController() {
    // Must happen while this object is still whole, since the thread posts its result to it. A
    // result already queued is dropped by Qt along with the object.
    deviceFinder_ = {};  // waits for a device being opened: it holds a driver's objects
    QmlInstance<SearchController>::clear(this);
}

SearchController* SearchController::create(QQmlEngine*, QJSEngine*) {
    return QmlInstance<SearchController>::get();
}

QStringList SearchController::networkNames() const {
    QStringList names;
    for (const NetworkInfo& n : kNetworks) names << fromUtf8(n.displayName);
    return names;
}

// The reference is to the configuration the provider holds now. Finish reading it before calling
// storeConfig, which puts another in its place.
const VanityConfig& SearchController::config() const { return *scope_.vanityConfigProvider().read(); }
void SearchController::storeConfig(VanityConfig next) {
    scope_.vanityConfigProvider().set(std::make_shared<const VanityConfig>(std::move(next)));
}

int SearchController::network() const { return static_cast<int>(config().network()); }
QString SearchController::prefix() const { return fromUtf8(config().prefix()); }
QString SearchController::prefixField() const {
    return fromUtf8(Pattern::fieldFromPrefix(config().network(), config().prefix()));
}
QString SearchController::suffix() const { return fromUtf8(config().suffix()); }
QString SearchController::contains() const { return fromUtf8(config().contains()); }
bool SearchController::caseSensitive() const { return config().caseSensitive(); }
int SearchController::threadCount() const { return static_cast<int>(config().threadCount()); }
QString SearchController::leadingChars() const { return fromUtf8(orlim::leadingChars(config().network())); }

// Asks for a probability of exactly 0, while noteFor goes by the list of impossible alternatives.
// So a field can carry a note about one alternative without being marked impossible.
bool SearchController::prefixImpossible() const { return difficulty_.prefix.probability == 0; }
// A suffix that clashes with the prefix is shown under the suffix, the field typed last.
bool SearchController::suffixImpossible() const {
    return difficulty_.suffix.probability == 0 || difficulty_.prefixSuffixClash;
}
bool SearchController::containsImpossible() const { return difficulty_.contains.probability == 0; }

QString SearchController::noteFor(const PatternVerdict& verdict, const PatternVerdict& caseless,
                                  std::size_t alternatives, std::size_t typedFrom, bool clash) const {
    // The clash counts only when the field has no impossible alternative of its own; otherwise the
    // note about those comes first.
    if (verdict.impossible.empty()) return clash ? catalogue_.impossiblePattern() : QString();
    if (alternatives > 1) {
        QStringList typed;
        // `typedFrom` cuts off the leading characters the user did not type: with 1, "1abc" is
        // listed as "abc". The std::min keeps the start within the text, as substr throws when it
        // lies beyond the end.
        for (const ImpossibleAlternative& a : verdict.impossible)
            typed << fromUtf8(std::string_view(a.text).substr(std::min(typedFrom, a.text.size())));
        return catalogue_.impossibleAlternatives(typed.join(QStringLiteral(", ")));
    }
    // Segwit addresses are lower case, and Base58 lacks some letters in one case: say so.
    return caseless.probability > 0 ? catalogue_.impossibleWithCase() : catalogue_.impossiblePattern();
}

// The alternatives' texts include the network's leading characters, so their length is cut off.
// The clash is passed as false because it is reported under the suffix.
QString SearchController::prefixNote() const {
    return noteFor(difficulty_.prefix, caselessDifficulty_.prefix, alternativeCounts_[0],
                   orlim::leadingChars(config().network()).size(), false);
}
QString SearchController::suffixNote() const {
    return noteFor(difficulty_.suffix, caselessDifficulty_.suffix, alternativeCounts_[1], 0,
                   difficulty_.prefixSuffixClash);
}
QString SearchController::containsNote() const {
    return noteFor(difficulty_.contains, caselessDifficulty_.contains, alternativeCounts_[2], 0, false);
}

QString SearchController::difficultyText() const {
    return catalogue_.readableOdds(difficulty_.p);
}

// Stores the three fields in one step, so the listener sees them together and not a mix of old and
// new.
void SearchController::updateConfig(const QString& prefixField, const QString& suffix, const QString& contains) {
    const VanityConfig& c = config();
    storeConfig(VanityConfig(c.network(), Pattern::prefixFromField(c.network(), prefixField.toStdString()),
                             suffix.toStdString(), contains.toStdString(), c.caseSensitive(), c.threadCount()));
}

// Network and prefix change together, because the same field text gives a different full prefix on
// another network. An index that names no network stores nothing and gives no hint.
QString SearchController::selectNetwork(int index, const QString& prefixField) {
    const auto n = networkAt(index);
    if (!n) return {};
    storeConfig(config().copyWith(
        {.network = *n, .prefix = Pattern::prefixFromField(*n, prefixField.toStdString())}));
    const auto chains = networkInfo(*n).compatibleChains;
    if (chains.empty()) return {};
    QStringList names;
    for (const auto& c : chains) names << fromUtf8(c);
    return catalogue_.compatibilityHint(fromUtf8(shortName(*n)), names.join(QStringLiteral(", ")));
}

QString SearchController::publicKeyNote() const {
    if (!splitKey_) return {};
    if (publicKey_.trimmed().isEmpty()) return catalogue_.publicKeyMissing();
    return crypto::parsePublicKey(publicKey_.trimmed().toStdString()) ? QString() : catalogue_.publicKeyInvalid();
}

// None can mean that split-key search is off or that the key is unusable; a caller has to look at
// splitKey to tell them apart. The text is trimmed just as in publicKeyNote, so both judge the
// same key.
std::optional<crypto::UncompressedPoint> SearchController::searchPublicKey() const {
    if (!splitKey_) return std::nullopt;
    return crypto::parsePublicKey(publicKey_.trimmed().toStdString());
}

// Ignored while a search runs, so the form keeps showing the kind of search that was started.
void SearchController::setSplitKey(bool on) {
    if (splitKey_ == on || scope_.isRunning()) return;
    splitKey_ = on;
    Q_EMIT splitKeyChanged();
}

void SearchController::setPublicKey(const QString& hex) {
    if (publicKey_ == hex || scope_.isRunning()) return;
    publicKey_ = hex;
    Q_EMIT splitKeyChanged();
}

void SearchController::setCaseSensitive(bool value) { storeConfig(config().copyWith({.caseSensitive = value})); }

void SearchController::setThreadCount(int value) {
    // Keeps the worker count within 1 to 16: 0 becomes 1, and 40 becomes 16.
    storeConfig(config().copyWith({.threadCount = std::clamp(value, 1, 16)}));
}

// compute_ is an index into this list, so its order gives that number its meaning. With devices A
// and C usable and B failed: 0 is the processor, 1 A, 2 A with the processor, 3 C, 4 C with the
// processor, 5 B.
std::vector<SearchController::ComputeChoice> SearchController::computeChoices() const {
    std::vector<ComputeChoice> out{{}};
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].device) {
            out.push_back({static_cast<int>(i), false});
            out.push_back({static_cast<int>(i), true});
        }
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (!devices_[i].device) out.push_back({static_cast<int>(i), false});
    return out;
}

// An index outside the list falls back to the processor alone.
SearchController::ComputeChoice SearchController::chosen() const {
    const auto choices = computeChoices();
    return compute_ >= 0 && static_cast<std::size_t>(compute_) < choices.size() ? choices[static_cast<std::size_t>(compute_)]
                                                                               : ComputeChoice{};
}

SearchController::Compute SearchController::chosenCompute() const {
    const ComputeChoice c = chosen();
    // The processor choice has device -1, which must not reach the index below. The empty Compute
    // returned here has withProcessor true by default, unlike ComputeChoice.
    if (c.device < 0) return {};
    const FoundDevice& d = devices_[static_cast<std::size_t>(c.device)];
    return {d.device, c.withProcessor, d.keysPerSecond};
}

QStringList SearchController::computeNames() const {
    QStringList names;
    for (const ComputeChoice& c : computeChoices()) {
        if (c.device < 0) {
            names << catalogue_.computeProcessor();
            continue;
        }
        const FoundDevice& d = devices_[static_cast<std::size_t>(c.device)];
        names << (!d.device        ? catalogue_.computeUnusable(d.name, d.failure)
                  : c.withProcessor ? catalogue_.computeDeviceAndProcessor(d.name)
                                    : d.name);
    }
    // This line comes after the real choices, so its index lies past the end of computeChoices and
    // computeUsable turns it down.
    if (devicesSought_ && !devicesFound_) names << catalogue_.computeSearching();
    return names;
}

bool SearchController::computeUsable(int index) const {
    const auto choices = computeChoices();
    if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return false;
    const ComputeChoice& c = choices[static_cast<std::size_t>(index)];
    return c.device < 0 || devices_[static_cast<std::size_t>(c.device)].device != nullptr;
}

bool SearchController::usesDevice() const { return chosen().device >= 0; }
bool SearchController::usesProcessor() const {
    const ComputeChoice c = chosen();
    return c.device < 0 || c.withProcessor;
}

void SearchController::setCompute(int index) {
    if (scope_.isRunning() || !computeUsable(index) || index == compute_) return;
    compute_ = index;
    Q_EMIT computeChanged();
}

// Works while a search runs, unlike setCompute. Does nothing when the processor alone is chosen.
void SearchController::chosenDeviceFailed(const QString& why) {
    const ComputeChoice c = chosen();
    if (c.device < 0) return;
    FoundDevice& d = devices_[static_cast<std::size_t>(c.device)];
    d.device.reset();
    d.failure = why;
    // Losing its device pointer moves the device to the end of the list and shifts the others.
    // With A and B usable and A chosen as 1, index 1 would now mean B; 0 is the processor whatever
    // happens to the devices.
    compute_ = 0;
    Q_EMIT computeChanged();
}

void SearchController::findDevices() {
    if (devicesSought_) return;
    // Set before the thread starts and not cleared again, so the search for devices runs once,
    // even if it finds none.
    devicesSought_ = true;
    Q_EMIT computeChanged();
    // The thread fills only its own `found`; devices_ is left to the queued call below, so the
    // getters need no lock.
    deviceFinder_ = std::jthread([this] {
        std::vector<FoundDevice> found;
        try {
            const auto infos = device::listDevices();
            for (std::size_t i = 0; i < infos.size(); ++i) {
                // `i` is the position in the list just read, which pairs each name with the device
                // opened. If a later one throws, those already in `found` are still delivered.
                device::CheckedDevice checked = device::openChecked(i);
                found.push_back({QString::fromStdString(infos[i].name), std::move(checked.device),
                                 QString::fromStdString(checked.failure), checked.keysPerSecond});
            }
        } catch (const std::exception&) {
            // No OpenCL at all, or a loader that cannot list its platforms: the processor alone.
        }
        // Runs on this object's thread, once control is back in its event loop. Posting it is the
        // thread's last step, so the join hardly waits.
        QMetaObject::invokeMethod(this, [this, found = std::move(found)]() mutable {
            deviceFinder_.join();
            // Until now the processor was the only choice, so a compute_ of 0 still means the same
            // once the devices are added behind it.
            devices_ = std::move(found);
            devicesFound_ = true;
            Q_EMIT computeChanged();
        }, Qt::QueuedConnection);
    });
}

}  // namespace orlim
