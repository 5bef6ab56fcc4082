// SPDX-License-Identifier: MIT
// The search form: network, patterns, case, workers, and Start/Stop.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

Pane {
    id: form
    padding: 16

    // Every edit of a field, a cursor move included, writes a fresh configuration so that the
    // matches follow at once, also while a search runs.
    function _updateConfig() {
        if (!_ready)
            return
        Search.updateConfig(_prefixCtrl.text, _suffixCtrl.text, _containsCtrl.text)
    }

    function _onNetworkChosen(index) {
        const hint = Search.selectNetwork(index, _prefixCtrl.text)
        if (hint !== "") {
            Status.clearAll()
            Status.showFloating(hint)
        }
    }

    // Enter in a pattern field starts the search; while one runs it does nothing.
    function _startFromField() {
        if (!Run.isRunning)
            _toggleStart()
    }

    function _toggleStart() {
        Run.toggleStart()
    }

    property bool _ready: false
    Component.onCompleted: {
        // The fields start from the configuration; the prefix without the network's lead.
        _prefixCtrl.text = Search.prefixField
        _suffixCtrl.text = Search.suffix
        _containsCtrl.text = Search.contains
        _ready = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: AppSettings.strings.network; font.pixelSize: 12; opacity: 0.75 }
            ComboBox {
                id: networkBox
                objectName: "networkBox"
                Layout.fillWidth: true
                model: Search.networkNames
                currentIndex: Search.network
                enabled: !Run.isRunning
                onActivated: (index) => form._onNetworkChosen(index)
                FocusRing { shown: networkBox.visualFocus }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 2
                Label { text: AppSettings.strings.prefix; font.pixelSize: 12; opacity: 0.75 }
                TextField {
                    id: _prefixCtrl
                    // A device filters by the pattern the search began with: it stays while one runs.
                    readOnly: Run.isRunning && Search.usesDevice
                    objectName: "prefixField"
                    onAccepted: form._startFromField()
                    Layout.fillWidth: true
                    leftPadding: leadLabel.visible ? leadLabel.width + 8 : 8
                    onTextChanged: form._updateConfig()
                    onCursorPositionChanged: form._updateConfig()
                    onSelectedTextChanged: form._updateConfig()
                    Label {
                        id: leadLabel
                        objectName: "leadingChars"
                        visible: _prefixCtrl.activeFocus || _prefixCtrl.text.length > 0
                        text: Search.leadingChars
                        font: _prefixCtrl.font
                        Component.onCompleted: font.bold = true
                        color: _prefixCtrl.color
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.verticalCenterOffset: (_prefixCtrl.topPadding - _prefixCtrl.bottomPadding) / 2
                    }
                }
                // The note's line is kept free, so the form does not jump when it appears.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: prefixImpossibleNote.implicitHeight
                    Label {
                        id: prefixImpossibleNote
                        objectName: "prefixImpossible"
                        width: parent.width
                        elide: Text.ElideRight
                        visible: Search.prefixNote !== ""
                        // A blank when hidden keeps the line's height.
                        text: visible ? Search.prefixNote : " "
                        color: Material.color(Material.Red, Material.Shade300)
                        font.pixelSize: 12
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 2
                Label { text: AppSettings.strings.suffix; font.pixelSize: 12; opacity: 0.75 }
                TextField {
                    id: _suffixCtrl
                    // A device filters by the pattern the search began with: it stays while one runs.
                    readOnly: Run.isRunning && Search.usesDevice
                    objectName: "suffixField"
                    onAccepted: form._startFromField()
                    Layout.fillWidth: true
                    onTextChanged: form._updateConfig()
                    onCursorPositionChanged: form._updateConfig()
                    onSelectedTextChanged: form._updateConfig()
                }
                // The note's line is kept free, so the form does not jump when it appears.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: suffixImpossibleNote.implicitHeight
                    Label {
                        id: suffixImpossibleNote
                        objectName: "suffixImpossible"
                        width: parent.width
                        elide: Text.ElideRight
                        visible: Search.suffixNote !== ""
                        // A blank when hidden keeps the line's height.
                        text: visible ? Search.suffixNote : " "
                        color: Material.color(Material.Red, Material.Shade300)
                        font.pixelSize: 12
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: AppSettings.strings.contains; font.pixelSize: 12; opacity: 0.75 }
            TextField {
                id: _containsCtrl
                // A device filters by the pattern the search began with: it stays while one runs.
                readOnly: Run.isRunning && Search.usesDevice
                objectName: "containsField"
                onAccepted: form._startFromField()
                Layout.fillWidth: true
                onTextChanged: form._updateConfig()
                onCursorPositionChanged: form._updateConfig()
                onSelectedTextChanged: form._updateConfig()
            }
            // The note's line is kept free, so the form does not jump when it appears.
            Item {
                Layout.fillWidth: true
                implicitHeight: containsImpossibleNote.implicitHeight
                Label {
                    id: containsImpossibleNote
                    objectName: "containsImpossible"
                    width: parent.width
                    elide: Text.ElideRight
                    visible: Search.containsNote !== ""
                    text: visible ? Search.containsNote : " "
                    color: Material.color(Material.Red, Material.Shade300)
                    font.pixelSize: 12
                }
            }
        }

        // The case switch and the workers side by side, or one above the other where the
        // window is too narrow for both in the interface's language.
        GridLayout {
            Layout.fillWidth: true
            // Measured against the form, not its own width: one column wide, the grid is as narrow as
            // its widest row, and would stay one column at any width.
            columns: caseRow.implicitWidth + threadRow.implicitWidth + columnSpacing > parent.width ? 1 : 2
            columnSpacing: 12
            rowSpacing: 4
            RowLayout {
                id: caseRow
                spacing: 8
                Switch {
                    objectName: "caseSwitch"
                    checked: Search.caseSensitive
                    enabled: !Run.isRunning
                    onToggled: Search.setCaseSensitive(checked)
                    FocusRing { shown: parent.visualFocus }
                }
                Label {
                    text: AppSettings.strings.caseSensitive
                }
            }
            RowLayout {
                id: threadRow
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Label {
                    id: threadLabel
                    objectName: "threadLabel"
                    // As wide as with two digits, so that neither the slider nor the lines move
                    // while it is dragged.
                    Layout.preferredWidth: widestThreadLabel.width
                    text: AppSettings.strings.labelled(AppSettings.strings.threadCount, Search.threadCount)
                    TextMetrics {
                        id: widestThreadLabel
                        font: threadLabel.font
                        text: AppSettings.strings.labelled(AppSettings.strings.threadCount, 16)
                    }
                }
                Slider {
                    objectName: "threadSlider"
                    Layout.preferredWidth: 200
                    from: 1
                    to: 16
                    stepSize: 1
                    snapMode: Slider.SnapAlways
                    value: Search.threadCount
                    enabled: !Run.isRunning && Search.usesProcessor
                    onMoved: Search.setThreadCount(Math.trunc(value))
                    FocusRing { shown: parent.visualFocus }
                }
            }
        }

        // Where the keys are computed. The devices are looked for only once the list is opened:
        // opening and checking one takes seconds.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label { text: AppSettings.strings.computeLabel }
            ComboBox {
                id: computeBox
                objectName: "computeBox"
                Layout.fillWidth: true
                // A count, not the texts: a language switch then changes each text in place.
                model: Search.computeCount
                currentIndex: Search.compute
                displayText: Search.computeNames[currentIndex] ?? ""
                enabled: !Run.isRunning
                onActivated: (index) => Search.setCompute(index)
                popup.onAboutToShow: Search.findDevices()
                delegate: ItemDelegate {
                    required property int index
                    objectName: "computeChoice"
                    width: ListView.view ? ListView.view.width : implicitWidth
                    text: Search.computeNames[index] ?? ""
                    enabled: Search.computeUsable(index)
                    highlighted: computeBox.highlightedIndex === index
                }
                FocusRing { shown: computeBox.visualFocus }
            }
        }

        // A split-key search: the keys found are partial keys for the public key P, whose
        // owner alone can make whole keys of them.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 8
                Switch {
                    id: splitKeySwitch
                    objectName: "splitKeySwitch"
                    checked: Search.splitKey
                    enabled: !Run.isRunning
                    onToggled: Search.setSplitKey(checked)
                    FocusRing { shown: parent.visualFocus }
                }
                Label {
                    text: AppSettings.strings.searchSplitKey
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                }
            }
            Label {
                visible: Search.splitKey
                text: AppSettings.strings.splitKeyPublicKeyQr
                font.pixelSize: 12
                opacity: 0.75
            }
            TextField {
                id: publicKeyField
                objectName: "publicKeyField"
                visible: Search.splitKey
                Layout.fillWidth: true
                text: Search.publicKey
                readOnly: Run.isRunning
                placeholderText: AppSettings.strings.publicKeyPlaceholder
                font.family: "DejaVu Sans Mono"
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onTextEdited: Search.setPublicKey(text)
                onAccepted: form._startFromField()
            }
            Label {
                objectName: "publicKeyNote"
                visible: Search.splitKey && Search.publicKeyNote !== "" && publicKeyField.text !== ""
                text: Search.publicKeyNote
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Material.color(Material.Red, Material.Shade300)
                font.pixelSize: 12
            }
        }

        // Beside the workers, on a line of its own so that the narrowest window keeps it whole.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            Label {
                text: AppSettings.strings.stopAfter
            }
            TextField {
                id: stopAfterField
                objectName: "stopAfterField"
                Layout.preferredWidth: 96
                horizontalAlignment: TextInput.AlignRight
                placeholderText: AppSettings.strings.never
                inputMethodHints: Qt.ImhDigitsOnly
                validator: IntValidator { bottom: 0; top: 1000000 }
                enabled: !Run.isRunning
                // Empty or 0: the search runs until it is stopped.
                text: Search.stopAfter > 0 ? Search.stopAfter.toString() : ""
                onTextEdited: Search.setStopAfter(text === "" ? 0 : parseInt(text))
                onAccepted: form._startFromField()
            }
        }

        Button {
            objectName: "startButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            highlighted: true
            font.capitalization: Font.MixedCase
            font.pixelSize: 16
            Material.background: Run.isRunning ? "#d32f2f" : Material.color(Material.DeepPurple, Material.Shade400)
            Material.foreground: "#ffffff"
            icon.source: Run.isRunning ? "qrc:/qt/qml/Orlim/icons/stop.svg" : "qrc:/qt/qml/Orlim/icons/play.svg"
            text: Run.isRunning ? AppSettings.strings.stop : AppSettings.strings.start
            onClicked: form._toggleStart()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            FocusRing { shown: parent.visualFocus }
        }
    }
}
