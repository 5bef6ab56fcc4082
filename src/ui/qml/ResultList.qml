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
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: ResultCard {
            width: ListView.view.width - 12
        }
    }
}
