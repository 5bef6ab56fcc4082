// SPDX-License-Identifier: MIT
// Choosing the interface language, or going back to the system's.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.impl
import QtQuick.Layouts
import Orlim

ModalDialog {
    id: dialog
    objectName: "languageDialog"
    // Taken once when the dialog opens (see the home screen).
    property string markedCode
    property string systemCode

    preferredWidth: 380
    title: AppSettings.strings.selectLanguage
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    topPadding: 8
    bottomPadding: 8
    contentSpacing: 0

    function _choose(code) {
        AppSettings.chooseLanguage(code)
        dialog.close()
    }

    Repeater {
        // Names in their own languages: nothing here changes with the language.
        model: [{ name: "English", code: "en" }, { name: "中文", code: "zh" },
                { name: "日本語", code: "ja" }, { name: "한국어", code: "ko" },
                { name: "ไทย", code: "th" }]
        delegate: ItemDelegate {
            id: option
            required property var modelData
            readonly property bool isSystem: modelData.code === dialog.systemCode
            readonly property bool marked: modelData.code === dialog.markedCode
            objectName: "language_" + modelData.code
            Layout.fillWidth: true
            onClicked: dialog._choose(modelData.code)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            contentItem: RowLayout {
                spacing: 8
                Label {
                    objectName: "optionLabel"
                    text: option.isSystem ? AppSettings.strings.markedSystemDefault(option.modelData.name) : option.modelData.name
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                IconImage {
                    objectName: "checkMark"
                    visible: option.marked
                    source: "qrc:/qt/qml/Orlim/icons/check.svg"
                    sourceSize: Qt.size(22, 22)
                    color: "#4caf50"
                }
            }
        }
    }
}
