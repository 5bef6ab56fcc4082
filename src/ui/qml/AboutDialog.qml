// SPDX-License-Identifier: MIT
// The program's version and licence, the libraries this run uses, and where the settings live.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

ModalDialog {
    id: dialog
    objectName: "aboutDialog"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    preferredWidth: 520
    title: AppSettings.strings.aboutTitle

    RowLayout {
        spacing: 16
        Layout.fillWidth: true
        Image {
            source: "qrc:/qt/qml/Orlim/assets/logo.png"
            sourceSize: Qt.size(56, 56)
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Label {
                objectName: "aboutVersion"
                text: AppSettings.strings.aboutVersion(AppSettings.version)
                font.bold: true
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "aboutLicence"
                text: AppSettings.strings.aboutLicence
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    Label {
        text: AppSettings.strings.aboutLibraries
        font.bold: true
        Layout.topMargin: 6
    }
    Label {
        objectName: "aboutLibraryList"
        text: AppSettings.libraries.join("\n")
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Label {
        text: AppSettings.strings.aboutSettingsFile
        font.bold: true
        Layout.topMargin: 6
    }
    // Selectable, so the path can be copied to a file manager or a terminal.
    TextEdit {
        objectName: "aboutSettingsFile"
        text: AppSettings.settingsFile !== "" ? AppSettings.settingsFile : AppSettings.strings.aboutSettingsNotKept
        readOnly: true
        selectByMouse: true
        wrapMode: Text.WrapAnywhere
        color: Material.foreground
        selectionColor: Material.accent
        font: dialog.font
        Layout.fillWidth: true
    }

    footer: DialogButtonBox {
        Button {
            objectName: "aboutCloseButton"
            text: AppSettings.strings.close
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: dialog.close()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            FocusRing { shown: parent.visualFocus }
        }
    }
}
