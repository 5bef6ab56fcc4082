// SPDX-License-Identifier: MIT
// The application root: one dark Material window whose only screen is the home screen.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orlim

ApplicationWindow {
    id: root
    // Small enough for any screen; below the form and two cards the page scrolls.
    minimumWidth: 520
    minimumHeight: 420

    // Kept a moment after each move or resize, and when the window closes.
    Timer {
        id: keepPlace
        interval: 500
        onTriggered: AppSettings.rememberWindow(root)
    }
    onXChanged: keepPlace.restart()
    onYChanged: keepPlace.restart()
    onWidthChanged: keepPlace.restart()
    onHeightChanged: keepPlace.restart()
    onClosing: AppSettings.rememberWindow(root)

    title: AppSettings.strings.appTitle
    font.family: AppSettings.fontFamily

    /** Set by start-up when the saved settings could not be read; the defaults are in use. */
    property string storeProblem

    Component.onCompleted: {
        // Shown once placed: where the user left it, or 960 × 780 where the screen has room.
        AppSettings.placeWindow(root, Qt.size(960, 780))
        visible = true
        if (storeProblem !== "")
            Status.showError(AppSettings.strings.labelled(AppSettings.strings.settingsUnreadable, storeProblem))
    }

    Material.theme: Material.Dark
    Material.primary: Material.DeepPurple
    Material.accent: Material.DeepPurple

    HomeScreen {
        anchors.fill: parent
    }
}
