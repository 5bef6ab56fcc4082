// SPDX-License-Identifier: MIT
// The security warning; it can turn itself off for good. Shown unasked, at start and after a
// change of language, only "I Understand" closes it; asked for, Escape closes it too.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.impl
import QtQuick.Layouts
import Orlim

ModalDialog {
    id: dialog
    objectName: "securityDialog"
    closePolicy: compulsory ? Popup.NoAutoClose : Popup.CloseOnEscape
    preferredWidth: 560

    /** Shown unasked: it must be read, and its button is the only way out. */
    property bool compulsory: false

    /** Opens the warning, unasked or asked for; one already open stays as it was opened. */
    function show(unasked) {
        if (visible)
            return
        compulsory = unasked
        open()
    }

    component Bullet: RowLayout {
        property alias text: pointText.text
        Layout.fillWidth: true
        spacing: 0
        Label {
            text: "• "
            font.bold: true
            Layout.alignment: Qt.AlignTop
        }
        Label {
            id: pointText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    property bool _dontShowAgain: false
    onAboutToShow: _dontShowAgain = false  // unticked at every opening

    function _iUnderstand() {
        // Close only once the store has taken the choice; a refused write keeps the dialog.
        if (_dontShowAgain && !AppSettings.settings.requestDontShowAgain())
            return
        if (dialog.visible)
            dialog.close()
    }

    header: RowLayout {
        spacing: 8
        Item { Layout.preferredWidth: 16 }
        IconImage {
            objectName: "securityIcon"
            source: "qrc:/qt/qml/Orlim/icons/shield.svg"
            sourceSize: Qt.size(26, 26)
            color: "#ff9800"
            Layout.topMargin: 12
        }
        Label {
            objectName: "securityTitle"
            text: AppSettings.strings.securityWarningTitle
            font.pixelSize: 20
            font.bold: true
            color: Material.foreground
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.bottomMargin: 8
            wrapMode: Text.Wrap
        }
    }

    Label {
        text: AppSettings.strings.securityWarningIntro
        font.bold: true
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Label {
        text: AppSettings.strings.securityWarningPrompt
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    // The points are four fixed rows whose texts follow the language: rows made anew at a change
    // of language were reached by the closed dialog's layout after they were gone (Qt 6.4 lays
    // out a popup that has not been polished since with its old rows).
    Bullet { text: AppSettings.strings.securityBullet1 }
    Bullet { text: AppSettings.strings.securityBullet2 }
    Bullet { text: AppSettings.strings.securityBullet3 }
    Bullet { text: AppSettings.strings.securityBullet4 }
    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        CheckBox {
            objectName: "dontShowAgainBox"
            // Takes clicks only once the dialog stands open: a click while it is still growing
            // into place could land beside the moving box and be lost unseen.
            enabled: dialog.opened
            checked: dialog._dontShowAgain
            onToggled: dialog._dontShowAgain = checked
        }
        Label {
            text: AppSettings.strings.dontShowAgain
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "iUnderstandButton"
            text: AppSettings.strings.iUnderstand
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: dialog._iUnderstand()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            FocusRing { shown: parent.visualFocus }
        }
    }
}
