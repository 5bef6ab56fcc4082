// SPDX-License-Identifier: MIT
// Small state containers: a replaceable value that tells its listeners the old and new value.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace orlim {

/** Numbers and booleans change when their value does; records and lists when their identity does. */
template <class T>
bool isSameValue(const T& a, const T& b) {
    return a == b;
}
template <class U>
bool isSameValue(const std::shared_ptr<U>& a, const std::shared_ptr<U>& b) {
    return a.get() == b.get();
}

/** Whether setting an equal value is news: not for a state, always for a stream of events. */
enum class Notify : std::uint8_t { onChange, always };

/**
 * A listener's registration, held by its owner: the listener is removed when this goes, so it
 * never runs on an owner that is gone. The container must outlive it.
 */
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    /** Removes the listener now. */
    void reset() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }

private:
    std::function<void()> cancel_;
};

/**
 * A value that users replace as a whole. Listeners receive the previous and the new value on
 * every change; replacing a value by the same value (see isSameValue) notifies nobody, unless
 * the container carries a stream, whose every event counts (two runs can publish equal totals).
 */
template <class T>
class Replaceable {
public:
    using Listener = std::function<void(const T& previous, const T& next)>;
    using ListenerId = std::uint64_t;

    explicit Replaceable(T initial, Notify notify = Notify::onChange)
        : value_(std::move(initial)), notify_(notify) {}
    Replaceable(const Replaceable&) = delete;
    Replaceable& operator=(const Replaceable&) = delete;

    [[nodiscard]] const T& read() const noexcept { return value_; }

    void set(T next) {
        if (notify_ == Notify::onChange && isSameValue(value_, next)) return;
        T previous = std::exchange(value_, std::move(next));
        // A listener may add or remove listeners; walk a snapshot.
        const auto snapshot = listeners_;
        for (const auto& [id, l] : snapshot) l(previous, value_);
    }

    /** Adds a listener for as long as the container lives; see subscribe for one with an owner. */
    ListenerId listen(Listener l) {
        listeners_.emplace(++lastId_, std::move(l));
        return lastId_;
    }
    void unlisten(ListenerId id) { listeners_.erase(id); }
    /** Adds a listener that is removed when the returned subscription goes. */
    [[nodiscard]] Subscription subscribe(Listener l) {
        return Subscription([this, id = listen(std::move(l))] { unlisten(id); });
    }
    [[nodiscard]] std::size_t listenerCount() const noexcept { return listeners_.size(); }

private:
    T value_;
    Notify notify_;
    std::map<ListenerId, Listener> listeners_;
    ListenerId lastId_ = 0;
};

}  // namespace orlim
