// SPDX-License-Identifier: MIT
#include "ui/window_placement.h"

#include <algorithm>

namespace orlim {

namespace {
// Room for the frame the window manager adds: a title bar above, thin borders around. Its real
// size is known only once the window is shown.
constexpr int kTitleBar = 40;
constexpr int kBorder = 8;

QRect withFrame(const QRect& r) { return {r.topLeft(), QSize(r.width() + 2 * kBorder, r.height() + kTitleBar + kBorder)}; }
}  // namespace

QRect openingGeometry(const std::optional<QRect>& saved, const QList<QRect>& screens, QSize preferred,
                      QSize minimum) {
    if (screens.isEmpty()) return saved.value_or(QRect(QPoint(0, 0), preferred));
    if (saved && std::any_of(screens.cbegin(), screens.cend(),
                             [&](const QRect& s) { return s.contains(withFrame(*saved)); }))
        return *saved;
    const QRect& screen = screens.front();
    const int width = std::max(minimum.width(), std::min(preferred.width(), screen.width() - 2 * kBorder));
    const int height = std::max(minimum.height(), std::min(preferred.height(), screen.height() - kTitleBar - kBorder));
    const QSize framed = withFrame(QRect(0, 0, width, height)).size();
    return {screen.x() + (screen.width() - framed.width()) / 2,
            screen.y() + std::max(0, (screen.height() - framed.height()) / 2), width, height};
}

}  // namespace orlim
