// SPDX-License-Identifier: MIT
// A modal dialog of the window. It is as large as its content where the window has room and
// never larger than the window; where the content does not fit, it scrolls, with its scroll bar
// in sight and the keyboard's focus kept in view. No key can be read behind it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

Dialog {
    id: dialog
    /** The width the dialog takes where the window leaves room for it. */
    property real preferredWidth: 460
    /** The content, one item below the other in a column that scrolls. */
    default property alias content: body.data
    property alias contentSpacing: body.spacing
    /** The column's width, for content that sizes itself by it. */
    readonly property alias bodyWidth: body.width
    /** The height the window leaves the dialog, its room around it taken off. */
    readonly property real roomHeight: Overlay.overlay ? Overlay.overlay.height - 2 * _margin : Number.MAX_VALUE

    readonly property real _margin: 16
    readonly property bool _overflows: body.implicitHeight > scroll.availableHeight + 0.5
    // The scroll bar's width, and room between it and the text: text that runs to the end of
    // its lines (Japanese, Chinese, Thai do) would otherwise touch it.
    readonly property real _gutter: scroll.ScrollBar.vertical.width + 8

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(preferredWidth, Overlay.overlay ? Overlay.overlay.width - 2 * _margin : preferredWidth)
    height: Math.min(implicitHeight, roomHeight)
    // The scroll bar takes its place from the padding where there is enough of it, so the text
    // keeps its width (and its lines) whether the dialog scrolls or not.
    rightPadding: _overflows ? Math.max(0, padding - _gutter) : padding
    Overlay.modal: ModalCover {}

    /** Scrolls the content so that `item`, when it is part of it, is in view. */
    function reveal(item) {
        let inBody = item
        while (inBody && inBody !== body)
            inBody = inBody.parent
        if (!inBody || !_overflows)
            return
        const flick = scroll.contentItem
        const r = item.mapToItem(body, 0, 0, item.width, item.height)
        const margin = 8
        if (r.y - margin < flick.contentY)
            flick.contentY = Math.max(0, r.y - margin)
        else if (r.y + r.height + margin > flick.contentY + flick.height)
            flick.contentY = Math.min(body.height - flick.height, r.y + r.height + margin - flick.height)
    }

    Connections {
        target: dialog.opened ? scroll.Window.window : null
        function onActiveFocusItemChanged() { dialog.reveal(scroll.Window.activeFocusItem) }
    }

    contentItem: ScrollView {
        id: scroll
        objectName: "dialogScroll"
        clip: true
        contentWidth: availableWidth
        // Shown exactly where room is made for it: left to itself it also came for content a
        // fraction of a pixel too tall, and lay over the text.
        ScrollBar.vertical.policy: dialog._overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        // The keys that scroll a page, where the focused control has no use for them.
        Keys.onPressed: (event) => {
            const flick = scroll.contentItem
            const step = event.key === Qt.Key_Down ? 40 : event.key === Qt.Key_Up ? -40
                       : event.key === Qt.Key_PageDown ? flick.height - 40
                       : event.key === Qt.Key_PageUp ? 40 - flick.height : 0
            if (step === 0 || !dialog._overflows)
                return
            flick.contentY = Math.max(0, Math.min(body.height - flick.height, flick.contentY + step))
            event.accepted = true
        }
        ColumnLayout {
            id: body
            width: scroll.availableWidth - (dialog._overflows ? dialog._gutter : 0)
            spacing: 10
        }
    }
}
