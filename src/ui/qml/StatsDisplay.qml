// The statistics line: matches on the left, keys checked on the right.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orlim

Pane {
    padding: 12
    RowLayout {
        anchors.fill: parent
        Label {
            objectName: "foundLabel"
            text: App.strings.labelled(App.strings.found, App.results.count)
            font.bold: true
        }
        Item { Layout.fillWidth: true }
        Label {
            objectName: "totalLabel"
            text: App.strings.labelled(App.strings.totalChecked, App.totalHashes)
            font.bold: true
        }
    }
}
