// SPDX-License-Identifier: MIT
// The only screen: title bar with export and settings, the form, statistics and matches.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

Page {
    id: home

    // The warning check runs after a frame has been drawn: at start and after every change of
    // language, which rebuilds the screen's texts.
    property bool _checkPending: true

    function _scheduleWarningCheck() {
        _checkPending = true
        if (home.Window.window)
            home.Window.window.requestUpdate()
    }

    function _warningCheck() {
        if (AppSettings.settings.showSecurityWarning && home.visible)
            securityDialog.show(true)
    }

    function _showLanguageDialog() {
        languageDialog.markedCode = AppSettings.markedLanguage
        languageDialog.systemCode = AppSettings.systemLanguage
        languageDialog.open()
    }

    /** What the running export does, for the progress dialog: check, or encrypt and check. */
    property bool _exportEncrypts: false

    /** Exports the clear entry `index` of Export.menu, `entry`, to a file the user chooses. */
    function _exportClear(index, entry) {
        if (!Export.prepare(index)) {
            Status.show(entry.matchesOnly ? AppSettings.strings.noMatchesToExport : AppSettings.strings.noAddressesToExport)
            return
        }
        _exportEncrypts = false
        Export.chooseFile(AppSettings.strings[entry.title])
    }

    function _exportEncrypted() {
        if (Results.list.count === 0) {
            Status.show(AppSettings.strings.noMatchesToExport)
            return
        }
        if (Run.resultsPartial) {
            Status.showError(AppSettings.strings.partialNotEncrypted)
            return
        }
        passphraseDialog.open()
    }

    function _encryptWith(passphrase) {
        const target = Export.prepareEncrypted(passphrase)
        if (target === "") {
            Status.show(AppSettings.strings.noMatchesToExport)
            return
        }
        if (target === "partial") {
            Status.showError(AppSettings.strings.partialNotEncrypted)
            return
        }
        _exportEncrypts = true
        Export.chooseFile(target === "folder" ? AppSettings.strings.chooseKeystoreFolder
                                              : AppSettings.strings.exportEncrypted)
    }

    /** Scrolls the page so that `item` is in sight, when it is part of the page. */
    function _reveal(item) {
        let inPage = item
        while (inPage && inPage !== page)
            inPage = inPage.parent
        if (!inPage)
            return
        const r = item.mapToItem(page, 0, 0, item.width, item.height)
        const margin = 8
        if (r.y - margin < pageScroll.contentY)
            pageScroll.contentY = Math.max(0, r.y - margin)
        else if (r.y + r.height + margin > pageScroll.contentY + pageScroll.height)
            pageScroll.contentY = Math.min(Math.max(0, pageScroll.contentHeight - pageScroll.height),
                                           r.y + r.height + margin - pageScroll.height)
    }

    // The page and the list scroll as one, under one scroll bar beside them: down, the page
    // first until the whole list is in view, then the list; up from there, the list first back
    // to its top, then the page. Each scrolling by itself, the page's bar stood beside the
    // list's, and the wheel moved whichever was under the pointer.
    readonly property real _pageTravel: Math.max(0, pageScroll.contentHeight - pageScroll.height)
    readonly property real _listTravel: Math.max(0, resultList.view.contentHeight - resultList.view.height)
    readonly property real _listScrolled: resultList.view.contentY - resultList.view.originY
    readonly property real _scrolled: pageScroll.contentY + _listScrolled

    /** Scrolls page and list to `offset` of their joint travel: the page's share first. */
    function _scrollTo(offset) {
        const o = Math.max(0, Math.min(_pageTravel + _listTravel, offset))
        pageScroll.contentY = Math.min(o, _pageTravel)
        resultList.view.contentY = resultList.view.originY + Math.max(0, o - _pageTravel)
    }

    /** Scrolls by `delta` pixels, down when positive. */
    function _scrollBy(delta) {
        const list = resultList.view
        const pageLeft = _pageTravel - pageScroll.contentY
        if (delta > 0) {
            const byPage = Math.min(delta, pageLeft)
            pageScroll.contentY += byPage
            list.contentY = list.originY + Math.min(_listTravel, _listScrolled + delta - byPage)
        } else if (pageLeft < 0.5) {
            const byList = Math.min(-delta, _listScrolled)
            list.contentY -= byList
            pageScroll.contentY = Math.max(0, pageScroll.contentY + delta + byList)
        } else {
            // The keyboard took the page back up to the form and left the list where it was:
            // the page moves, which is what is in sight.
            pageScroll.contentY = Math.max(0, pageScroll.contentY + delta)
        }
    }

    Connections {
        target: AppSettings
        function onLanguageChanged() { home._scheduleWarningCheck() }
    }
    Connections {
        target: home.Window.window
        function onFrameSwapped() {
            if (home._checkPending) {
                home._checkPending = false
                home._warningCheck()
            }
        }
        // The keyboard's focus stays in sight when the page scrolls. Only controls Tab reaches:
        // a click has its target in sight already, and the list shows its own current card.
        function onActiveFocusItemChanged() {
            const item = home.Window.window.activeFocusItem
            if (item && item.activeFocusOnTab && item.height < pageScroll.height)
                home._reveal(item)
        }
    }

    // The keys each platform has for these actions, and Ctrl+Return for Start and Stop.
    Shortcut {
        id: quitKey
        sequence: StandardKey.Quit
        onActivated: home.Window.window.close()
    }
    Shortcut {
        // Where the platform names no quit key (as the headless one does), the usual one.
        sequence: "Ctrl+Q"
        enabled: quitKey.nativeText === ""
        onActivated: home.Window.window.close()
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        onActivated: configForm._toggleStart()
    }
    Shortcut {
        sequences: ["Ctrl+E", StandardKey.Save]
        onActivated: exportMenu.open()
    }
    Shortcut {
        sequence: StandardKey.HelpContents
        onActivated: securityDialog.show(false)
    }

    header: ToolBar {
        Material.background: Material.color(Material.DeepPurple, Material.Shade700)
        height: 56
        RowLayout {
            anchors.fill: parent
            spacing: 0
            Image {
                objectName: "logo"
                source: "qrc:/qt/qml/Orlim/assets/logo.png"
                Layout.margins: 8
                Layout.preferredWidth: Math.min(sourceSize.width, parent.height - 16)
                Layout.preferredHeight: Layout.preferredWidth
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            Label {
                objectName: "title"
                text: AppSettings.strings.appTitle
                font.pixelSize: 20
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.leftMargin: 8
            }
            ToolButton {
                objectName: "exportButton"
                icon.source: "qrc:/qt/qml/Orlim/icons/download.svg"
                ToolTip.visible: hovered && !exportMenu.visible
                ToolTip.text: AppSettings.strings.exportMenu
                onClicked: exportMenu.open()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusRing { shown: parent.visualFocus }
                Menu {
                    id: exportMenu
                    objectName: "exportMenu"
                    y: parent.height
                    // As wide as its longest entry.
                    width: {
                        let widest = 220
                        for (let i = 0; i < count; ++i)
                            widest = Math.max(widest, itemAt(i).implicitWidth)
                        return widest
                    }
                    // One entry per row of the export table, in its order.
                    Repeater {
                        model: Export.menu
                        MenuItem {
                            required property var modelData
                            required property int index
                            objectName: modelData.item
                            height: 48
                            // After a search on a device everything held is the matches: it says so.
                            text: AppSettings.strings[Run.heldMatchesOnly ? modelData.heldMatchesText : modelData.text]
                            onTriggered: modelData.encrypted ? home._exportEncrypted() : home._exportClear(index, modelData)
                        }
                    }
                }
            }
            ToolButton {
                objectName: "settingsButton"
                icon.source: "qrc:/qt/qml/Orlim/icons/settings.svg"
                ToolTip.visible: hovered
                ToolTip.text: AppSettings.strings.settings
                onClicked: settingsMenu.open()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusRing { shown: parent.visualFocus }
                Menu {
                    id: settingsMenu
                    objectName: "settingsMenu"
                    y: parent.height
                    // As wide as its longest entry: the Thai security entry is long.
                    width: Math.max(200, languageItem.implicitWidth, securityItem.implicitWidth,
                                    notifyItem.implicitWidth, splitKeyItem.implicitWidth, aboutItem.implicitWidth)
                    MenuItem {
                        id: languageItem
                        objectName: "languageItem"
                        height: 48
                        icon.source: "qrc:/qt/qml/Orlim/icons/language.svg"
                        text: AppSettings.strings.language
                        onTriggered: home._showLanguageDialog()
                    }
                    MenuItem {
                        id: securityItem
                        objectName: "securityItem"
                        height: 48
                        icon.source: "qrc:/qt/qml/Orlim/icons/shield.svg"
                        text: AppSettings.strings.securityWarningTitle
                        onTriggered: securityDialog.show(false)
                    }
                    MenuItem {
                        id: splitKeyItem
                        objectName: "splitKeyItem"
                        height: 48
                        icon.source: "qrc:/qt/qml/Orlim/icons/split-key.svg"
                        text: AppSettings.strings.splitKeyMenu
                        onTriggered: splitKeyDialog.open()
                    }
                    MenuItem {
                        id: notifyItem
                        objectName: "notifyItem"
                        height: 48
                        checkable: true
                        checked: AppSettings.settings.notifyOnMatch
                        text: AppSettings.strings.notifyOnMatch
                        // The store decides: a refused write leaves the switch as it was.
                        onTriggered: {
                            AppSettings.settings.requestNotifyOnMatch(!AppSettings.settings.notifyOnMatch)
                            checked = Qt.binding(() => AppSettings.settings.notifyOnMatch)
                        }
                    }
                    MenuItem {
                        id: aboutItem
                        objectName: "aboutItem"
                        height: 48
                        icon.source: "qrc:/qt/qml/Orlim/icons/info.svg"
                        text: AppSettings.strings.about
                        onTriggered: aboutDialog.open()
                    }
                }
            }
        }
    }

    // The whole page scrolls when the window is smaller than the form and two result cards,
    // as on a laptop at 1366×768 with a taskbar or at 150 % scaling.
    Flickable {
        id: pageScroll
        objectName: "pageScroll"
        anchors.fill: parent
        // A line is kept for the status message, so nothing moves when one comes and none
        // covers a button; a longer message grows over the list.
        anchors.bottomMargin: statusArea.reservedHeight
        // The scroll bar's place is kept, so its coming changes no width (and no wrapped text).
        anchors.rightMargin: pageScrollBar.width
        contentWidth: width
        contentHeight: page.height
        clip: true
        // Moved together with the list: by the wheel and the scroll bar below, and by the
        // keyboard's focus.
        interactive: false
        boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: page
        // Two result cards under the form: the page scrolls before fewer fit.
        readonly property real listMinimum: 2 * 174 + 24
        width: pageScroll.width
        height: Math.max(pageScroll.height,
                         configForm.implicitHeight + 1 + stats.implicitHeight + estimate.implicitHeight + listMinimum)
        spacing: 0
        ConfigForm {
            id: configForm
            Layout.fillWidth: true
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        StatsDisplay {
            id: stats
            Layout.fillWidth: true
        }
        DifficultyDisplay {
            id: estimate
            Layout.fillWidth: true
        }
        ResultList {
            id: resultList
            Layout.fillWidth: true
            Layout.fillHeight: true
            onRevealRequested: (item) => home._reveal(item)
        }
    }
    }

    // Over the page, the list and the status line alike: the wheel scrolls the page and the
    // list as one wherever the pointer is.
    WheelHandler {
        target: null
        onWheel: (event) => home._scrollBy(-(event.pixelDelta.y !== 0 ? event.pixelDelta.y
                                                                      : event.angleDelta.y / 120 * home._wheelStep))
    }
    // Three lines of text a notch, as the platform's other lists scroll.
    readonly property real _wheelStep: Qt.styleHints.wheelScrollLines * 24

    ScrollBar {
        id: pageScrollBar
        objectName: "pageScrollBar"
        orientation: Qt.Vertical
        anchors.right: parent.right
        anchors.top: pageScroll.top
        anchors.bottom: pageScroll.bottom
        readonly property real _whole: pageScroll.height + home._pageTravel + home._listTravel
        size: pageScroll.height / _whole
        stepSize: home._wheelStep / _whole
        policy: home._pageTravel + home._listTravel > 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        // Dragged, the bar moves page and list; otherwise it follows them. Never both at once,
        // which would feed each move back into itself.
        onPositionChanged: if (pressed) home._scrollTo(position * _whole)
        Binding on position {
            when: !pageScrollBar.pressed
            value: home._scrolled / pageScrollBar._whole
            restoreMode: Binding.RestoreNone
        }
    }

    StatusArea {
        id: statusArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    SecurityDialog {
        id: securityDialog
    }

    LanguageDialog {
        id: languageDialog
    }

    AboutDialog {
        id: aboutDialog
    }

    PassphraseDialog {
        id: passphraseDialog
        onChosen: (passphrase) => home._encryptWith(passphrase)
    }

    SplitKeyDialog {
        id: splitKeyDialog
    }

    Connections {
        target: Run
        function onStoppedAfter(n) { Status.show(AppSettings.strings.stoppedAfterMatches(n)) }
        function onDeviceFailed(text) { Status.showError(text) }
        function onStartRefused(text) { Status.showError(text) }
        function onKernelsChecked(text, error) {
            if (error)
                Status.showError(text)
            else
                Status.show(text)
        }
    }

    Connections {
        target: Export
        function onBusyChanged() {
            if (Export.busy)
                progressDelay.restart()
            else
                exportProgressDialog.close()
        }
        function onFinished(r) {
            if (r.error !== undefined)
                Status.showError(r.errorNamesFile ? AppSettings.strings.labelled(AppSettings.strings.exportFailed, r.error)
                                                  : AppSettings.strings.exportFailedAt(r.path, r.error))
            else
                Status.show(AppSettings.strings.exportedToPath(r.path))
        }
    }

    // A small export is done before the eye sees a dialog: show the progress only when it lasts.
    Timer {
        id: progressDelay
        interval: 300
        onTriggered: if (Export.busy) exportProgressDialog.open()
    }

    // Every pair is re-derived before the file is written; the window stays free meanwhile.
    ModalDialog {
        id: exportProgressDialog
        objectName: "exportProgressDialog"
        preferredWidth: 420
        closePolicy: Popup.NoAutoClose
        standardButtons: Dialog.Cancel
        onRejected: Export.cancel()
        contentSpacing: 16
        Label {
            Layout.fillWidth: true
            text: home._exportEncrypts ? AppSettings.strings.exportEncrypting : AppSettings.strings.exportChecking
            wrapMode: Text.Wrap
        }
        ProgressBar {
            objectName: "exportProgressBar"
            Layout.fillWidth: true
            value: Export.progress
        }
    }
}
