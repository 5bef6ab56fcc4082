// SPDX-License-Identifier: MIT
// The program's version and licence, the libraries this run uses, and where the settings live.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

Dialog {
    id: dialog
    objectName: "aboutDialog"
    modal: true
    // Dark enough that nothing behind a dialog, a key least of all, can be read.
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.85) }
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, Overlay.overlay ? Overlay.overlay.width - 48 : 520)
    height: Math.min(implicitHeight, Overlay.overlay ? Overlay.overlay.height - 48 : implicitHeight)
    title: AppSettings.strings.aboutTitle

    contentItem: ScrollView {
        id: scroll
        clip: true
        contentWidth: availableWidth
        ColumnLayout {
            width: scroll.availableWidth - 14
            spacing: 10
            RowLayout {
                spacing: 16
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
        }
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
