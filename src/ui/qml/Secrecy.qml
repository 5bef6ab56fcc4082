// SPDX-License-Identifier: MIT
// Whether the window's key texts may be seen now: not while a modal dialog's shade covers the
// window, nor while the save dialog stands over it (which lays no shade), where a key would
// otherwise still be read behind the dialog.
pragma Singleton
import QtQuick
import Orlim

QtObject {
    /** The modal dialogs' shades now up. */
    property int covers: 0
    /**
     * Whether a key shown under `shadesBelow` shades (0 on the window, 1 in a dialog) is hidden:
     * another shade over it, or the save dialog over the window.
     */
    function keysHiddenOver(shadesBelow) {
        return covers > shadesBelow || Export.choosingFile
    }
}
