// SPDX-License-Identifier: MIT
// One match: its address row and its private-key row.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

Pane {
    id: card
    required property string address
    required property string privateKey
    required property int network
    required property string networkName
    required property string keyLabelKey
    /** The key is a split-key search's partial key: no key to the address on its own. */
    required property bool partial
    /** The card the arrow keys are on, while the list has the keyboard's focus. */
    property bool keyboardCurrent: false
    /** The list's current card: its buttons are Tab stops, no other card's are. */
    property bool current: false
    /** The modal shades the card stands above: a card inside a dialog shows its key under that
     *  dialog's own shade, and hides it under any further one. */
    property int coversBelow: 0

    padding: 12
    Material.elevation: 2
    Material.background: keyboardCurrent ? "#4d4766" : "#383838"
    // A ring as well as the colour: the card the keys are on must be found at a glance.
    background: Rectangle {
        color: card.Material.background
        radius: 2
        border.color: "#ffd54f"
        border.width: card.keyboardCurrent ? 2 : 0
    }

    /** Ctrl+C on the card: the address, which is safe to share; the key only by its own button. */
    function copyAddress() { addressRow._copy() }

    ColumnLayout {
        width: card.availableWidth
        spacing: 8
        RowItem {
            id: addressRow
            Layout.fillWidth: true
            label: AppSettings.strings.addressOnNetwork(card.networkName)
            value: card.address
            bold: true
            showQrButton: true
            qrTitle: AppSettings.strings.addressQrTitle
            pairAddress: card.address
            pairKey: card.privateKey
            pairNetwork: card.network
            pairPartial: card.partial
            buttonsTakeFocus: card.current
        }
        RowItem {
            // Not shown while a modal dialog or the save dialog covers it; its place is kept.
            opacity: Secrecy.keysHiddenOver(card.coversBelow) ? 0 : 1
            Layout.fillWidth: true
            // A delegate the list is letting go of reads no row any more: no key to look up.
            label: card.keyLabelKey ? AppSettings.strings[card.keyLabelKey] : ""
            value: card.privateKey
            bold: false
            showQrButton: true
            holdsKey: true
            pairAddress: card.address
            pairKey: card.privateKey
            pairNetwork: card.network
            pairPartial: card.partial
            buttonsTakeFocus: card.current
        }
    }
}
