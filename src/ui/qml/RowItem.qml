// One labelled value of a card, selectable, with copy and (for keys) QR buttons.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orlim

ColumnLayout {
    id: row
    property string label
    property string value
    property bool bold
    property bool showQrButton
    // The pair the value belongs to: checked once more before anything is done with it.
    property string pairAddress
    property string pairKey
    property int pairNetwork

    spacing: 2

    function _showQr() {
        if (!Results.verifyPair(pairAddress, pairKey, pairNetwork)) {
            Status.showError(AppSettings.strings.selfCheckFailed)
            return
        }
        const dialog = qrComponent.createObject(Overlay.overlay, { title: row.label, value: row.value })
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    function _copy() {
        if (Results.copyVerified(value, pairAddress, pairKey, pairNetwork))
            Status.show(AppSettings.strings.copiedItem(label))
        else
            Status.showError(AppSettings.strings.selfCheckFailed)
    }

    Component {
        id: qrComponent
        QrDialog {}
    }

    Label {
        text: row.label
        font.pixelSize: 12
        opacity: 0.75
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        TextEdit {
            objectName: "valueText"
            Layout.fillWidth: true
            text: row.value
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            color: Material.foreground
            selectionColor: Material.accent
            font.family: "DejaVu Sans Mono"
            font.pixelSize: row.bold ? 16 : 14
            font.bold: row.bold
        }
        ToolButton {
            objectName: "qrButton"
            visible: row.showQrButton
            icon.source: "qrc:/qt/qml/Orlim/icons/qr.svg"
            icon.width: 20
            icon.height: 20
            ToolTip.visible: hovered
            ToolTip.text: AppSettings.strings.showQrCode
            onClicked: row._showQr()
        }
        ToolButton {
            objectName: "copyButton"
            icon.source: "qrc:/qt/qml/Orlim/icons/copy.svg"
            icon.width: 18
            icon.height: 18
            onClicked: row._copy()
        }
    }
}
