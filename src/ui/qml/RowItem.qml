// SPDX-License-Identifier: MIT
// One labelled value of a card, with copy and QR buttons; an address can be selected, a key cannot.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

ColumnLayout {
    id: row
    property string label
    property string value
    property bool bold
    property bool showQrButton
    /** The QR dialog's title: the address's says it is safe to share, so no one takes it for the key's. */
    property string qrTitle: label
    /** The value is the private key: a copy of it leaves the clipboard again after a minute. */
    property bool holdsKey: false
    // The pair the value belongs to: checked once more before anything is done with it.
    property string pairAddress
    property string pairKey
    property int pairNetwork
    /** The pair's key is a partial key, checked against the public key it was searched with. */
    property bool pairPartial: false
    /** The buttons are Tab stops: on the list's current card, and on no other. */
    property bool buttonsTakeFocus: false

    spacing: 2

    function _showQr() {
        if (!Results.verifyPair(pairAddress, pairKey, pairNetwork, pairPartial)) {
            Status.showError(AppSettings.strings.selfCheckFailed)
            return
        }
        // Opened from the keyboard, the keyboard comes back to the button.
        const dialog = qrComponent.createObject(Overlay.overlay, { title: row.qrTitle, value: row.value, secret: row.holdsKey,
                                                                   partial: row.holdsKey && row.pairPartial,
                                                                   opener: qrButton.activeFocus ? qrButton : null })
        dialog.open()
    }

    // Every copy, by button, menu or keyboard, goes through the same checked copy.
    function _copyText(text) {
        if (Results.copyVerified(text, pairAddress, pairKey, pairNetwork, pairPartial))
            Status.show(holdsKey ? AppSettings.strings.copiedKeyClears(label) : AppSettings.strings.copiedItem(label))
        else
            Status.showError(AppSettings.strings.selfCheckFailed)
    }
    function _copy() { _copyText(value) }
    // Not when the whole window lost the focus to another program: it comes back to the button.
    function _dropFocusLeft(button) {
        if (!button.activeFocus && button.Window.window && button.Window.window.active)
            button.focus = false
    }

    Component {
        id: qrComponent
        QrDialog {}
    }

    Label {
        text: row.label
        font.pixelSize: 12
        opacity: 0.75
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        TextEdit {
            id: valueText
            objectName: "valueText"
            Layout.fillWidth: true
            text: row.value
            readOnly: true
            // A key never enters the X11 primary selection, which any program may read and
            // nothing clears: no selection by the mouse, and no focus for Ctrl+A. It leaves the
            // card only through the copy that clears it again.
            selectByMouse: !row.holdsKey
            activeFocusOnPress: !row.holdsKey
            wrapMode: TextEdit.WrapAnywhere
            color: Material.foreground
            selectionColor: Material.accent
            font.family: "DejaVu Sans Mono"
            font.pixelSize: row.bold ? 16 : 14
            font.bold: row.bold
            // The text's own copy would skip the check: Ctrl+C takes the checked way instead.
            Keys.onShortcutOverride: (event) => { event.accepted = event.matches(StandardKey.Copy) }
            Keys.onPressed: (event) => {
                if (!event.matches(StandardKey.Copy))
                    return
                event.accepted = true
                row._copyText(selectedText !== "" ? selectedText : text)
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                cursorShape: Qt.IBeamCursor
                onClicked: (mouse) => textMenu.popup()
            }
            Menu {
                id: textMenu
                objectName: "textMenu"
                MenuItem {
                    objectName: "copyMenuItem"
                    text: AppSettings.strings.copy
                    onTriggered: row._copyText(valueText.selectedText !== "" ? valueText.selectedText : valueText.text)
                }
            }
        }
        // Reached by Tab, never by a click: a click leaves the keyboard where it was. A button
        // the keyboard has left keeps no focus in the list, which would otherwise hand it back
        // the next time the list is tabbed to, perhaps on a card no longer current.
        ToolButton {
            id: qrButton
            objectName: "qrButton"
            focusPolicy: row.buttonsTakeFocus ? Qt.TabFocus : Qt.NoFocus
            visible: row.showQrButton
            icon.source: "qrc:/qt/qml/Orlim/icons/qr.svg"
            icon.width: 20
            icon.height: 20
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: row.holdsKey ? AppSettings.strings.showQrCode : AppSettings.strings.showAddressQr
            onClicked: row._showQr()
            onActiveFocusChanged: row._dropFocusLeft(qrButton)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            FocusRing { shown: parent.visualFocus }
        }
        ToolButton {
            id: copyButton
            objectName: "copyButton"
            focusPolicy: row.buttonsTakeFocus ? Qt.TabFocus : Qt.NoFocus
            icon.source: "qrc:/qt/qml/Orlim/icons/copy.svg"
            icon.width: 18
            icon.height: 18
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: AppSettings.strings.copy
            onClicked: row._copy()
            onActiveFocusChanged: row._dropFocusLeft(copyButton)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            FocusRing { shown: parent.visualFocus }
        }
    }
}
