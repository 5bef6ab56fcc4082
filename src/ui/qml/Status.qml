// Status messages at the bottom of the window, queued one after the other.
pragma Singleton
import QtQuick

QtObject {
    /** A message is {text, floating}. The area shows the first and drops it when it expires. */
    property var queue: []
    property int revision: 0

    function show(text) {
        queue.push({ text: text, floating: false })
        revision++
    }
    /** Replaces everything shown or waiting with one floating message. */
    function showFloating(text) {
        queue = [{ text: text, floating: true }]
        revision++
    }
    function clearAll() {
        queue = []
        revision++
    }
    function dropFirst() {
        queue.shift()
        revision++
    }
}
