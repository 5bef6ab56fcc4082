// SPDX-License-Identifier: MIT
// Shows the queued status messages at the bottom of the screen, one at a time.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orlim

Item {
    id: area
    objectName: "statusArea"
    readonly property var current: Status.revision >= 0 && Status.queue.length > 0 ? Status.queue[0] : null
    readonly property string currentText: current ? current.text : ""
    height: bar.visible ? bar.height + (current && current.floating ? 24 : 0) : 0
    /** The height of a one-line message, which the page keeps free for it. */
    readonly property real reservedHeight: oneLine.implicitHeight + 28
    Label { id: oneLine; visible: false; text: "M" }

    onCurrentChanged: if (current) expiry.restart()

    /** Drops the message on show now (used where time cannot pass, e.g. by tests). */
    function dropFirst() { Status.dropFirst() }

    Timer {
        id: expiry
        interval: 4000
        onTriggered: Status.dropFirst()
    }

    Pane {
        id: bar
        objectName: "statusMessage"
        visible: area.current !== null
        anchors.bottom: parent.bottom
        anchors.bottomMargin: area.current && area.current.floating ? 16 : 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: area.current && area.current.floating ? Math.min(parent.width - 32, 720) : parent.width
        padding: 14
        Material.elevation: 6
        // Light on the dark page, or red for an error: never the page's own grey.
        Material.background: !area.current ? "transparent"
                             : area.current.error ? Material.color(Material.Red, Material.Shade700)
                             : area.current.floating ? Material.color(Material.DeepPurple, Material.Shade200)
                             : "#e8e6ef"
        background: Rectangle {
            radius: area.current && area.current.floating ? 6 : 0
            color: bar.Material.background
        }
        Label {
            objectName: "statusText"
            width: bar.availableWidth
            text: area.currentText
            wrapMode: Text.Wrap
            color: area.current && area.current.error ? "#ffffff" : "#1a0d33"
        }
    }
}
