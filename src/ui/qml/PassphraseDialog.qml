// SPDX-License-Identifier: MIT
// The passphrase of an encrypted export, typed twice. Nothing empty is taken, and a short one
// is let through with a warning: it is the user's to choose, but they should know.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

ModalDialog {
    id: dialog
    objectName: "passphraseDialog"
    closePolicy: Popup.CloseOnEscape
    preferredWidth: 460
    contentSpacing: 8
    title: AppSettings.strings.exportEncryptedTitle

    /** Emitted with the passphrase once both fields agree and it is not empty. */
    signal chosen(string passphrase)

    readonly property bool _same: first.text === second.text
    readonly property bool _acceptable: first.text.length > 0 && _same

    // Nothing typed for one export is offered to the next.
    onAboutToShow: {
        first.text = ""
        second.text = ""
        show.checked = false
        first.forceActiveFocus()
    }
    onClosed: {
        first.text = ""
        second.text = ""
    }

    function _accept() {
        if (!_acceptable)
            return
        const passphrase = first.text
        close()
        chosen(passphrase)
    }

    /** "Ethereum and Tron", in the window's language. */
    function listed(names) {
        let out = names[names.length - 1]
        for (let i = names.length - 2; i >= 0; --i)
            out = i === names.length - 2 ? AppSettings.strings.listLast(names[i], out)
                                         : AppSettings.strings.listMore(names[i], out)
        return out
    }

    Label {
        objectName: "passphraseExplanation"
        Layout.fillWidth: true
        text: AppSettings.strings.passphraseExplanation(listed(Export.bip38Chains), listed(Export.keystoreChains))
        wrapMode: Text.Wrap
        opacity: 0.85
    }
    // Each field has a label of its own above it, which stays while the field is typed in.
    Label {
        objectName: "passphraseLabel"
        Layout.topMargin: 4
        text: AppSettings.strings.passphrase
        font.pixelSize: 12
        opacity: 0.75
    }
    TextField {
        id: first
        objectName: "passphraseField"
        Layout.fillWidth: true
        Accessible.name: AppSettings.strings.passphrase
        echoMode: show.checked ? TextInput.Normal : TextInput.Password
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        onAccepted: second.forceActiveFocus()
    }
    Label {
        objectName: "passphraseRepeatLabel"
        text: AppSettings.strings.passphraseRepeat
        font.pixelSize: 12
        opacity: 0.75
    }
    TextField {
        id: second
        objectName: "passphraseRepeatField"
        Layout.fillWidth: true
        Accessible.name: AppSettings.strings.passphraseRepeat
        echoMode: show.checked ? TextInput.Normal : TextInput.Password
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        onAccepted: dialog._accept()
    }
    CheckBox {
        id: show
        objectName: "showPassphrase"
        text: AppSettings.strings.showPassphrase
    }
    Label {
        objectName: "passphraseNote"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        color: first.text.length > 0 && !dialog._same ? "#ef9a9a" : "#ffcc80"
        text: first.text.length > 0 && second.text.length > 0 && !dialog._same
              ? AppSettings.strings.passphrasesDiffer
              : first.text.length > 0 && first.text.length < 8 ? AppSettings.strings.passphraseShort : ""
        visible: text !== ""
    }

    footer: DialogButtonBox {
        Button {
            objectName: "passphraseCancel"
            text: AppSettings.strings.cancel
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "passphraseOk"
            text: AppSettings.strings.encryptAndExport
            flat: true
            enabled: dialog._acceptable
            onClicked: dialog._accept()
        }
    }
}
