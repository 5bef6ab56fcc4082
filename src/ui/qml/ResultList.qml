// The matches, newest first, one card each; cards are made only while in view.
import QtQuick
import QtQuick.Controls
import Orlim

Item {
    Label {
        objectName: "emptyLabel"
        anchors.centerIn: parent
        visible: Results.list.count === 0
        text: AppSettings.strings.noAddressesFound
        opacity: 0.7
    }
    ListView {
        id: list
        objectName: "resultList"
        anchors.fill: parent
        anchors.margins: 8
        clip: true
        spacing: 8
        model: Results.list
        reuseItems: true
        // No current item unless the keyboard picks one: a current item that new rows push far
        // down the list would otherwise be chased by the highlight, a frame at a time, long
        // after the search has stopped.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        // One tab stop for the whole list; the arrow keys move from card to card in it.
        activeFocusOnTab: true
        keyNavigationEnabled: true
        onCurrentIndexChanged: if (activeFocus && currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: ResultCard {
            width: ListView.view.width - 12
            // A card waiting in the pool for reuse is hidden outright: nothing can reach it.
            ListView.onPooled: visible = false
            ListView.onReused: visible = true
            keyboardCurrent: ListView.isCurrentItem && ListView.view.activeFocus
        }
    }
}
