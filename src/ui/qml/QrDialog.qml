// A private key as a QR code; a click beside it, Escape or Close closes it.
import QtQuick
import QtQuick.Controls
import Orlim

Dialog {
    id: dialog
    objectName: "qrDialog"
    property string value

    modal: true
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
            text: App.strings.close
            flat: true
            onClicked: dialog.close()
        }
    }
}
