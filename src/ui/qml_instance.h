// SPDX-License-Identifier: MIT
// The objects QML reaches as singletons need the state scope, so start-up makes them before any
// QML is loaded; QML is handed the one instance start-up registered.
#pragma once

#include <QJSEngine>

namespace orlim {

template <class T>
class QmlInstance {
public:
    static void set(T* instance) noexcept { slot() = instance; }
    static void clear(T* instance) noexcept {
        if (slot() == instance) slot() = nullptr;
    }
    /** For the type's static create(): the registered instance, which C++ keeps owning. */
    static T* get() {
        Q_ASSERT(slot());
        QJSEngine::setObjectOwnership(slot(), QJSEngine::CppOwnership);
        return slot();
    }

private:
    static T*& slot() noexcept {
        static T* instance = nullptr;
        return instance;
    }
};

}  // namespace orlim
