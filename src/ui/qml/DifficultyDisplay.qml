// SPDX-License-Identifier: MIT
// What the user is waiting for: difficulty, speed, the time to a 50 % chance, and the chance so far.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

Pane {
    topPadding: 0
    bottomPadding: 8
    leftPadding: 12
    rightPadding: 12

    ColumnLayout {
        anchors.fill: parent
        spacing: 6
        Flow {
            Layout.fillWidth: true
            spacing: 24
            Label {
                objectName: "difficultyLabel"
                text: AppSettings.strings.labelled(AppSettings.strings.difficulty, Search.difficultyText)
                opacity: 0.85
            }
            Label {
                objectName: "speedLabel"
                text: AppSettings.strings.labelled(AppSettings.strings.speed, Run.speedText)
                opacity: 0.85
            }
            Label {
                objectName: "expectedTimeLabel"
                text: AppSettings.strings.labelled(AppSettings.strings.expectedTime, Run.expectedTimeText)
                opacity: 0.85
            }
            Label {
                objectName: "probabilityLabel"
                text: AppSettings.strings.labelled(AppSettings.strings.probability, Run.probabilityText)
                opacity: 0.85
            }
        }
        ProgressBar {
            objectName: "probabilityBar"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: Run.probability
        }
    }
}
