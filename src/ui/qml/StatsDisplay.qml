// SPDX-License-Identifier: MIT
// The statistics line: matches on the left, keys checked on the right, both grouped as the
// language writes numbers (as the speed is).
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
            text: AppSettings.strings.labelled(AppSettings.strings.found, AppSettings.strings.readableCount(Results.list.count))
            font.bold: true
        }
        Item { Layout.fillWidth: true }
        Label {
            objectName: "totalLabel"
            text: AppSettings.strings.labelled(AppSettings.strings.totalChecked, AppSettings.strings.readableCount(Run.totalHashes))
            font.bold: true
        }
    }
}
