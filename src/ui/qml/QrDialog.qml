// A QR code of an address or of a private key; a click beside it, Escape or Close closes it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orlim

ModalDialog {
    id: dialog
    objectName: "qrDialog"
    property string value

    preferredWidth: 348  // the 300-pixel code and the dialog's own padding
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    QrCodeItem {
        id: code
        objectName: "qrCode"
        // As large as 300 pixels where the window has room, smaller where it has not: a code
        // that had to be scrolled could not be scanned. Even 120 pixels give a key's code
        // modules of three pixels or more.
        readonly property real side: Math.max(120, Math.min(300, dialog.bodyWidth,
                                                            dialog.roomHeight - dialog.topPadding - dialog.bottomPadding
                                                            - (dialog.header ? dialog.header.implicitHeight : 0)
                                                            - (dialog.footer ? dialog.footer.implicitHeight : 0) - 2 * dialog.spacing))
        Layout.preferredWidth: side
        Layout.preferredHeight: side
        Layout.alignment: Qt.AlignHCenter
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
