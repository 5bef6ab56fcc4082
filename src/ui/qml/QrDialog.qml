// SPDX-License-Identifier: MIT
// A private key as a QR code; a click beside it, Escape or Close closes it.
import QtQuick
import QtQuick.Controls
import Orlim

Dialog {
    id: dialog
    objectName: "qrDialog"
    property string value

    modal: true

    // Dark enough that nothing behind a dialog, a key least of all, can be read.

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.85) }
    width: 348  // the 300-pixel code and the dialog's own padding
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    contentItem: QrCodeItem {
        objectName: "qrCode"
        implicitWidth: 300
        implicitHeight: 300
        text: dialog.value
        margin: 10
    }
    footer: DialogButtonBox {
        Button {
            objectName: "qrCloseButton"
            text: AppSettings.strings.close
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: dialog.close()
        }
    }
}
