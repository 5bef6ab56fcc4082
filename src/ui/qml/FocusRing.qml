// SPDX-License-Identifier: MIT
// A ring around its parent while the keyboard's focus is on it: the dark theme's own cue is too
// faint to find.
import QtQuick

Rectangle {
    objectName: "focusRing"
    property bool shown: false
    anchors.fill: parent
    anchors.margins: -2
    visible: shown
    color: "transparent"
    border.color: "#ffd54f"
    border.width: 2
    radius: 6
}
