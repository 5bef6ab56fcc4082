// SPDX-License-Identifier: MIT
// A QR code of an address or of a private key; a click beside it, Escape or Close closes it.
// The key's says, in the title's warning colour and in words, that it is the key and secret, so
// that no one shows it for the address's.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

ModalDialog {
    id: dialog
    objectName: "qrDialog"
    property string value
    /** The code is a private key: whoever scans it can spend what its address holds. */
    property bool secret: false
    /** The secret is a split-key search's partial key: said so, lest it be taken for the key. */
    property bool partial: false

    /** The button the keyboard opened it from, and goes back to when it closes. */
    property Item opener: null

    readonly property color _warning: Material.color(Material.Red, Material.Shade300)

    // Made for one showing. Its own handler, not the opening row's: a row's closure outlived the
    // window's going away with the dialog open, and reached for a dialog already half gone.
    onClosed: {
        if (opener)
            opener.forceActiveFocus(Qt.TabFocusReason)
        destroy()
    }

    // The 300-pixel code and the dialog's own padding; the key's warning wraps less in more.
    preferredWidth: secret ? 440 : 348
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    header: Label {
        objectName: "qrTitle"
        text: dialog.secret ? AppSettings.strings.keyQrTitle(dialog.title) : dialog.title
        color: dialog.secret ? dialog._warning : dialog.Material.foreground
        font.pixelSize: 18
        font.bold: true
        wrapMode: Text.Wrap
        topPadding: 20
        leftPadding: 24
        rightPadding: 24
    }

    Label {
        id: secretNote
        objectName: "qrSecretNote"
        visible: dialog.secret
        Layout.fillWidth: true
        text: dialog.partial ? AppSettings.strings.partialKeyQrWarning : AppSettings.strings.keyQrWarning
        color: dialog._warning
        wrapMode: Text.Wrap
    }
    QrCodeItem {
        id: code
        objectName: "qrCode"
        // As large as 300 pixels where the window has room, smaller where it has not: a code
        // that had to be scrolled could not be scanned. Even 120 pixels give a key's code
        // modules of three pixels or more.
        readonly property real side: Math.max(120, Math.min(300, dialog.bodyWidth,
                                                            dialog.roomHeight - dialog.topPadding - dialog.bottomPadding
                                                            - (dialog.header ? dialog.header.implicitHeight : 0)
                                                            - (dialog.footer ? dialog.footer.implicitHeight : 0) - 2 * dialog.spacing
                                                            - (secretNote.visible ? secretNote.height + dialog.contentSpacing : 0)))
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
