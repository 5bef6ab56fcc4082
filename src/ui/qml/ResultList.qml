// SPDX-License-Identifier: MIT
// The matches, newest first, one card each; cards are made only while in view.
import QtQuick
import QtQuick.Controls
import Orlim

Item {
    id: root
    /** The card the keyboard moved to, for the page to scroll into sight. */
    signal revealRequested(Item item)
    /** The list itself: the page scrolls it together with itself, under one scroll bar. */
    readonly property alias view: list

    Label {
        objectName: "emptyLabel"
        anchors.centerIn: parent
        visible: Results.list.count === 0
        text: AppSettings.strings.noAddressesFound
        opacity: 0.7
    }
    // The keys of a search with a public key are partial keys: said above them, as on each card.
    Label {
        id: partialNote
        objectName: "partialNote"
        visible: Run.resultsPartial && Results.list.count > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        text: AppSettings.strings.partialResults
        wrapMode: Text.Wrap
        color: "#ffcc80"
    }
    ListView {
        id: list
        objectName: "resultList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: partialNote.visible ? partialNote.bottom : parent.top
        anchors.margins: 8
        clip: true
        spacing: 8
        model: Results.list
        reuseItems: true
        // No current item until the keyboard or a click picks one: a current item that new rows
        // push far down the list would otherwise be chased by the highlight, a frame at a time,
        // long after the search has stopped.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        // One tab stop for the whole list, then the buttons of the current card; the arrow keys
        // move from card to card.
        activeFocusOnTab: true
        keyNavigationEnabled: true
        onCurrentIndexChanged: if (activeFocus && currentIndex >= 0 && !_pointed) _showCurrent()
        Connections {
            target: list.Window.window
            function onActiveFocusItemChanged() {
                const entered = list.activeFocus && !list._hadFocus
                list._hadFocus = list.activeFocus
                if (list.activeFocus)
                    list._followFocus(entered)
            }
        }
        Keys.onPressed: (event) => {
            // An arrow on a card's button or text: the keyboard goes on from the card, and with
            // it. The focus leaves that item for good: the card, a focus scope of its own,
            // would otherwise hand it back.
            if ((event.key === Qt.Key_Up || event.key === Qt.Key_Down) && currentItem && !_onList()) {
                Window.activeFocusItem.focus = false
                currentItem.forceActiveFocus()
            }
            // Ctrl+C copies the current card's address; its key leaves only by its own button.
            if (event.matches(StandardKey.Copy) && currentItem) {
                event.accepted = true
                currentItem.copyAddress()
            }
        }

        // Set while a click makes its card the current one: the card is in sight already, and
        // the list stays where the user left it.
        property bool _pointed: false
        property bool _hadFocus: false

        // The list keeps its own focus on its current card: either is the keyboard on the list.
        function _onList() {
            const focused = Window.activeFocusItem
            return focused === list || (focused !== null && focused === currentItem)
        }
        function _inSight(item) {
            return item && item.y + item.height > contentY && item.y < contentY + height
        }
        function _showCurrent() {
            positionViewAtIndex(currentIndex, ListView.Contain)
            root.revealRequested(currentItem)
        }
        function _followFocus(entered) {
            const focused = Window.activeFocusItem
            if (_onList()) {
                // Tabbed to: the current card, or the first in sight when it has scrolled away.
                // (Within the list the focus follows the current card, which shows itself.)
                if (!entered || count === 0)
                    return
                if (currentIndex >= 0 && _inSight(currentItem)) {
                    _showCurrent()
                    return
                }
                let first = indexAt(contentX + 1, contentY + 1)
                if (first < 0)
                    first = indexAt(contentX + 1, contentY + spacing + 1)
                first = Math.max(first, 0)
                if (first === currentIndex)
                    _showCurrent()
                else
                    currentIndex = first
                return
            }
            // A click into a card's text: that card, where it stands.
            const p = focused.mapToItem(contentItem, 0, 0)
            const clicked = indexAt(p.x + 1, p.y + 1)
            if (clicked < 0 || clicked === currentIndex)
                return
            const y = contentY
            _pointed = true
            currentIndex = clicked
            _pointed = false
            contentY = y  // and the view does not follow it later either
        }
        // The page moves it, by the wheel and by the one scroll bar; the arrow keys still do.
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        delegate: ResultCard {
            width: ListView.view.width
            // A card waiting in the pool for reuse is hidden outright: nothing can reach it.
            ListView.onPooled: visible = false
            ListView.onReused: visible = true
            keyboardCurrent: ListView.isCurrentItem && ListView.view.activeFocus
            current: ListView.isCurrentItem
        }
    }
}
