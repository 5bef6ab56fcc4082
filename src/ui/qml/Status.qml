// SPDX-License-Identifier: MIT
// Status messages at the bottom of the window: news queued one after the other, each shown for a
// while, and errors, each shown until the user dismisses it.
pragma Singleton
import QtQuick

QtObject {
    /**
     * A piece of news is {text, floating}. The area shows the first and drops it when it
     * expires.
     */
    property var queue: []
    property int revision: 0
    /** The errors on show, oldest first: {text}. Only the user takes one away. */
    property ListModel errors: ListModel {}

    function show(text) {
        queue.push({ text: text, floating: false })
        revision++
    }
    /** An error stays until dismissed; the same one again is not shown twice. */
    function showError(text) {
        for (let i = 0; i < errors.count; ++i)
            if (errors.get(i).text === text)
                return
        errors.append({ text: text })
    }
    function dismissError(index) {
        errors.remove(index)
    }
    /** Replaces the news shown or waiting with one floating message; errors stay. */
    function showFloating(text) {
        queue = [{ text: text, floating: true }]
        revision++
    }
    /** Drops the news shown or waiting; errors stay until the user dismisses them. */
    function clearAll() {
        queue = []
        revision++
    }
    function dropFirst() {
        queue.shift()
        revision++
    }
}
