// SPDX-License-Identifier: MIT
// Status messages at the bottom of the window, queued one after the other.
pragma Singleton
import QtQuick

QtObject {
    /**
     * A message is {text, floating, error}. The area shows the first and drops it when it
     * expires. Errors look different from news, so they are not taken for it.
     */
    property var queue: []
    property int revision: 0

    function show(text) {
        queue.push({ text: text, floating: false, error: false })
        revision++
    }
    function showError(text) {
        queue.push({ text: text, floating: false, error: true })
        revision++
    }
    /** Replaces everything shown or waiting with one floating message. */
    function showFloating(text) {
        queue = [{ text: text, floating: true, error: false }]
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
