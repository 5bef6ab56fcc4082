// One labelled value of a card, selectable, with copy and (for keys) QR buttons.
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

    spacing: 2

    function _showQr() {
        if (!Results.verifyPair(pairAddress, pairKey, pairNetwork)) {
            Status.showError(AppSettings.strings.selfCheckFailed)
            return
        }
        const dialog = qrComponent.createObject(Overlay.overlay, { title: row.qrTitle, value: row.value, secret: row.holdsKey })
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    // Every copy, by button, menu or keyboard, goes through the same checked copy.
    function _copyText(text) {
        if (Results.copyVerified(text, pairAddress, pairKey, pairNetwork))
            Status.show(holdsKey ? AppSettings.strings.copiedKeyClears(label) : AppSettings.strings.copiedItem(label))
        else
            Status.showError(AppSettings.strings.selfCheckFailed)
    }
    function _copy() { _copyText(value) }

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
            selectByMouse: true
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
        ToolButton {
            objectName: "qrButton"
            focusPolicy: Qt.NoFocus
            visible: row.showQrButton
            icon.source: "qrc:/qt/qml/Orlim/icons/qr.svg"
            icon.width: 20
            icon.height: 20
            ToolTip.visible: hovered
            ToolTip.text: row.holdsKey ? AppSettings.strings.showQrCode : AppSettings.strings.showAddressQr
            onClicked: row._showQr()
        }
        ToolButton {
            objectName: "copyButton"
            focusPolicy: Qt.NoFocus
            icon.source: "qrc:/qt/qml/Orlim/icons/copy.svg"
            icon.width: 18
            icon.height: 18
            onClicked: row._copy()
        }
    }
}
