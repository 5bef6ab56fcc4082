// SPDX-License-Identifier: MIT
// What a modal dialog lays over the window: a dark shade, and while it is up the window's keys
// are hidden (see Secrecy). The shade alone left a key legible, grey 38 on 8.
import QtQuick
import Orlim

Rectangle {
    objectName: "modalCover"
    color: Qt.rgba(0, 0, 0, 0.85)
    // A popup makes its shade as it opens and destroys it once it has closed.
    Component.onCompleted: Secrecy.covers++
    Component.onDestruction: Secrecy.covers--

    // The popup shows and hides its shade through the opacity.
    Behavior on opacity {
        NumberAnimation { duration: 150 }
    }
}
