// A private key as a QR code; a click beside it, Escape or Close closes it.
import QtQuick
import QtQuick.Controls
import Orlim

Dialog {
    id: dialog
    objectName: "qrDialog"
    property string value

    modal: true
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
