// SPDX-License-Identifier: MIT
// Shows the status messages at the bottom of the screen: the errors, each until it is dismissed,
// above the news of the moment.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

Item {
    id: area
    objectName: "statusArea"
    readonly property var current: Status.revision >= 0 && Status.queue.length > 0 ? Status.queue[0] : null
    readonly property string currentText: current ? current.text : ""
    height: errorColumn.height + (bar.visible ? bar.height + (current && current.floating ? 24 : 0) : 0)
    /** The height of a one-line message, which the page keeps free for it. */
    readonly property real reservedHeight: oneLine.implicitHeight + 28
    /** How long a piece of news stays; errors stay until dismissed. */
    property int newsLifetime: 4000
    Label { id: oneLine; visible: false; text: "M" }

    onCurrentChanged: if (current) expiry.restart()

    /** Drops the news on show now (used where time cannot pass, e.g. by tests). */
    function dropFirst() { Status.dropFirst() }

    Timer {
        id: expiry
        interval: area.newsLifetime
        onTriggered: Status.dropFirst()
    }

    Column {
        id: errorColumn
        width: parent.width
        anchors.bottom: bar.visible ? bar.top : parent.bottom
        anchors.bottomMargin: bar.visible && area.current && area.current.floating ? 8 : 0
        Repeater {
            model: Status.errors
            delegate: Pane {
                id: errorBar
                required property int index
                required property string text
                objectName: "statusError"
                width: errorColumn.width
                padding: 6
                leftPadding: 14
                Material.elevation: 6
                background: Rectangle { color: Material.color(Material.Red, Material.Shade700) }
                RowLayout {
                    width: errorBar.availableWidth
                    spacing: 8
                    Label {
                        objectName: "statusErrorText"
                        Layout.fillWidth: true
                        text: errorBar.text
                        wrapMode: Text.Wrap
                        color: "#ffffff"
                        Accessible.role: Accessible.AlertMessage
                    }
                    ToolButton {
                        id: dismissButton
                        objectName: "statusErrorDismiss"
                        Layout.alignment: Qt.AlignTop
                        icon.source: "qrc:/qt/qml/Orlim/icons/close.svg"
                        icon.width: 18
                        icon.height: 18
                        icon.color: "#ffffff"
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: AppSettings.strings.close
                        ToolTip.visible: hovered || visualFocus
                        ToolTip.text: AppSettings.strings.close
                        onClicked: {
                            // The keyboard goes on to what follows, not to nowhere.
                            const next = activeFocus ? nextItemInFocusChain(true) : null
                            Status.dismissError(errorBar.index)
                            if (next && next !== dismissButton)
                                next.forceActiveFocus(Qt.TabFocusReason)
                        }
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Keys.onEscapePressed: clicked()
                        FocusRing { shown: parent.visualFocus }
                    }
                }
            }
        }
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
        // Light on the dark page: never the page's own grey.
        Material.background: !area.current ? "transparent"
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
            color: "#1a0d33"
        }
    }
}
