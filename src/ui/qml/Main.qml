// SPDX-License-Identifier: MIT
// The application root: one dark Material window whose only screen is the home screen.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orlim

ApplicationWindow {
    id: root
    width: 960
    height: 780
    // Small enough for any screen; below the form and two cards the page scrolls.
    minimumWidth: 520
    minimumHeight: 420
    visible: true
    title: AppSettings.strings.appTitle
    font.family: AppSettings.fontFamily

    /** Set by start-up when the saved settings could not be read; the defaults are in use. */
    property string storeProblem

    Component.onCompleted: {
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
