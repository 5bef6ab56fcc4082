// SPDX-License-Identifier: MIT
// Whether the window's key texts may be seen now: not while a modal dialog's shade covers the
// window, where a key would otherwise still be read behind the dialog.
pragma Singleton
import QtQuick

QtObject {
    /** The modal dialogs' shades now up. */
    property int covers: 0
    readonly property bool keysHidden: covers > 0
}
