// SPDX-License-Identifier: MIT
// Where the window opens: as the user left it while that still lies on a screen, otherwise a
// size that fits the screen it opens on.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

namespace orlim {

/**
 * Where the window opens on screens whose available areas are `screens`, the primary one first:
 * the top-left corner of its frame (where the window manager puts it) and the size of its
 * inside. `saved` when the window with its frame lies wholly on one of them; otherwise
 * `preferred`, shrunk where the primary screen has less room for it and its frame (never below
 * `minimum`), centred on that screen. With no screen at all, `saved` or `preferred` at the origin.
 */
[[nodiscard]] QRect openingGeometry(const std::optional<QRect>& saved, const QList<QRect>& screens,
                                    QSize preferred, QSize minimum);

}  // namespace orlim
