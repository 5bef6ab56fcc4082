// SPDX-License-Identifier: MIT
// What the About box tells of the libraries a run of the window uses.
#pragma once

#include <QStringList>

namespace orlim {

/**
 * "Qt 6.4.2", "OpenSSL 3.0.17", …: the versions the libraries report at run time, which after
 * a system update may differ from those the program was built with. libsecp256k1 reports none
 * and is left out; Highway neither, so its version is the one the program was built with.
 */
[[nodiscard]] QStringList runtimeLibraries();

}  // namespace orlim
