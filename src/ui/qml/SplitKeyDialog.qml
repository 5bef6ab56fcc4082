// SPDX-License-Identifier: MIT
// A split-key search from the owner's side: a new key pair and the command for the machines
// that search, then the whole keys combined from the lines they printed.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

ModalDialog {
    id: dialog
    objectName: "splitKeyDialog"
    closePolicy: Popup.CloseOnEscape
    preferredWidth: 760
    title: AppSettings.strings.splitKeyTitle

    /** The outcome of the last combining: how many keys, and a text a line that failed. */
    property string _summary
    property var _problems: []

    function _combine(matches) {
        const r = matches ? SplitKey.combineMatches() : SplitKey.combine(linesField.text)
        if (r.error !== undefined) {
            _summary = ""
            _problems = []
            Status.showError(r.error)
            return
        }
        _summary = AppSettings.strings.splitKeyCombined(r.combined)
        _problems = r.problems
    }

    function _showQr(title, value) {
        const qr = qrComponent.createObject(Overlay.overlay, { title: title, value: value })
        qr.closed.connect(() => qr.destroy())
        qr.open()
    }

    function _copy(label, text) {
        if (SplitKey.copyText(text))
            Status.show(AppSettings.strings.copiedItem(label))
    }

    Component {
        id: qrComponent
        QrDialog {}
    }

    PassphraseDialog {
        id: passphraseDialog
        onChosen: (passphrase) => {
            const target = SplitKey.exportEncrypted(passphrase)
            if (target !== "")
                Export.chooseFile(target === "folder" ? AppSettings.strings.chooseKeystoreFolder
                                                      : AppSettings.strings.exportEncrypted)
        }
    }

    Connections {
        target: SplitKey
        function onKeyPairMade(r) {
            if (r.error !== undefined)
                Status.showError(r.error)
            else
                Status.show(AppSettings.strings.splitKeySavedTo(r.path))
        }
        function onLinesOpened(text, error) {
            if (error !== "")
                Status.showError(error)
            else
                linesField.text = text
        }
    }

    /** A heading of one step. */
    component Step: Label {
        font.pixelSize: 16
        font.bold: true
        Layout.fillWidth: true
        Layout.topMargin: 8
        wrapMode: Text.Wrap
    }

    /** A value to hand on: selectable, with a copy button (and a QR button where asked). */
    component CopyRow: ColumnLayout {
        id: copyRow
        property string label
        property string value
        property bool qr: false
        property string copyName
        Layout.fillWidth: true
        spacing: 2
        Label {
            text: copyRow.label
            font.pixelSize: 12
            opacity: 0.75
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            TextEdit {
                objectName: copyRow.copyName + "Text"
                Layout.fillWidth: true
                text: copyRow.value
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                color: Material.foreground
                selectionColor: Material.accent
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 13
            }
            ToolButton {
                objectName: copyRow.copyName + "Qr"
                visible: copyRow.qr
                icon.source: "qrc:/qt/qml/Orlim/icons/qr.svg"
                icon.width: 20
                icon.height: 20
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: AppSettings.strings.showQrCode
                onClicked: dialog._showQr(copyRow.label, copyRow.value)
                FocusRing { shown: parent.visualFocus }
            }
            ToolButton {
                objectName: copyRow.copyName + "Copy"
                icon.source: "qrc:/qt/qml/Orlim/icons/copy.svg"
                icon.width: 18
                icon.height: 18
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: AppSettings.strings.copy
                onClicked: dialog._copy(copyRow.label, copyRow.value)
                FocusRing { shown: parent.visualFocus }
            }
        }
    }

    Label {
        text: AppSettings.strings.splitKeyIntro
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        opacity: 0.85
    }

    Step { text: AppSettings.strings.splitKeyNewStep }
    Label {
        text: AppSettings.strings.splitKeyNewExplain
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Button {
        objectName: "makePairButton"
        text: AppSettings.strings.splitKeyMakePair
        font.capitalization: Font.MixedCase
        onClicked: SplitKey.chooseNewKeyFile(AppSettings.strings.splitKeySaveTitle)
    }
    CopyRow {
        visible: SplitKey.publicKey !== ""
        label: AppSettings.strings.splitKeyPublicKey
        value: SplitKey.publicKey
        qr: true
        copyName: "publicKey"
    }
    Step { text: AppSettings.strings.splitKeySearchStep }
    Label {
        text: AppSettings.strings.splitKeyCommandTitle
        font.bold: true
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }
    Label {
        text: AppSettings.strings.splitKeyCommandNote(SplitKey.networkName)
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        opacity: 0.75
    }
    CopyRow {
        label: AppSettings.strings.splitKeyOneMachine
        value: SplitKey.searchCommand
        copyName: "searchCommand"
    }
    CopyRow {
        label: AppSettings.strings.splitKeyManyMachines
        value: SplitKey.mpiCommand
        copyName: "mpiCommand"
    }
    Label {
        text: AppSettings.strings.splitKeySearchHere
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Button {
        objectName: "searchWithKeyButton"
        text: AppSettings.strings.splitKeySearchWith
        font.capitalization: Font.MixedCase
        enabled: SplitKey.publicKey !== "" && !Run.isRunning
        // The form takes P and shows it; Start is the user's, as for any search.
        onClicked: {
            Search.setPublicKey(SplitKey.publicKey)
            Search.setSplitKey(true)
            dialog.close()
        }
    }

    Step { text: AppSettings.strings.splitKeyCombineStep }
    Label {
        text: AppSettings.strings.splitKeyCombineExplain(SplitKey.networkName)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Button {
            objectName: "keyFileButton"
            text: AppSettings.strings.splitKeyChooseKeyFile
            font.capitalization: Font.MixedCase
            onClicked: SplitKey.chooseKeyFile(AppSettings.strings.splitKeyKeyFileTitle)
        }
        Label {
            objectName: "keyFileLabel"
            text: SplitKey.keyFile !== "" ? AppSettings.strings.splitKeyKeyFileIs(SplitKey.keyFile)
                                          : AppSettings.strings.splitKeyNoKeyFile
            elide: Text.ElideMiddle
            Layout.fillWidth: true
            opacity: 0.85
        }
    }
    ScrollView {
        Layout.fillWidth: true
        Layout.preferredHeight: 120
        TextArea {
            id: linesField
            objectName: "linesField"
            placeholderText: AppSettings.strings.splitKeyLinesPlaceholder
            wrapMode: TextEdit.WrapAnywhere
            font.family: "DejaVu Sans Mono"
            font.pixelSize: 12
            inputMethodHints: Qt.ImhNoPredictiveText
        }
    }
    RowLayout {
        spacing: 8
        Button {
            objectName: "openLinesButton"
            text: AppSettings.strings.splitKeyOpenLines
            font.capitalization: Font.MixedCase
            onClicked: SplitKey.chooseLinesFile(AppSettings.strings.splitKeyOpenLinesTitle)
        }
        Button {
            objectName: "combineButton"
            text: AppSettings.strings.splitKeyCombineButton
            font.capitalization: Font.MixedCase
            highlighted: true
            enabled: linesField.text.trim() !== "" && SplitKey.keyFile !== ""
            onClicked: dialog._combine(false)
        }
    }
    Button {
        objectName: "combineMatchesButton"
        visible: Run.resultsPartial
        text: AppSettings.strings.splitKeyCombineMatches
        font.capitalization: Font.MixedCase
        enabled: Results.list.count > 0 && SplitKey.keyFile !== "" && !Run.isRunning
        onClicked: dialog._combine(true)
    }
    Label {
        objectName: "combineSummary"
        visible: text !== ""
        text: dialog._summary
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }
    Repeater {
        model: dialog._problems
        delegate: Label {
            required property string modelData
            objectName: "combineProblem"
            text: modelData
            color: "#ffcc80"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    RowLayout {
        visible: SplitKey.combined.count > 0
        Layout.fillWidth: true
        Label {
            text: AppSettings.strings.splitKeyWholeKeys
            font.bold: true
            Layout.fillWidth: true
        }
        Button {
            objectName: "exportCombinedButton"
            text: AppSettings.strings.splitKeyExportEncrypted
            font.capitalization: Font.MixedCase
            flat: true
            onClicked: passphraseDialog.open()
        }
    }
    Repeater {
        model: SplitKey.combined
        delegate: ResultCard {
            objectName: "combinedCard"
            coversBelow: 1
            Layout.fillWidth: true
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "splitKeyClose"
            text: AppSettings.strings.close
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: dialog.close()
        }
    }
}
