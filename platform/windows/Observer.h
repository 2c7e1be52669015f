#pragma once
// Change notifications of the window tree, usable from any thread. Every change of an
// observable property (caption, rect, visibility, check, text, items, cells, ...) bumps one
// process-wide version number and records it as the last change of the changed window and of
// the top-level window that holds it. A watcher on another thread waits for the version to move
// past the one it saw, then asks the UI thread (a posted or sent task, MessageQueue.h) for a new
// snapshot of the windows whose last change it has not seen; a listener is called
// on the changing thread right after each change.

#include <cstdint>
#include <functional>

#include "platform/runtime/Messages.h"

namespace markui {

// The current change version (starts at 1, only grows).
std::uint64_t ChangeVersion();

// Waits until the version is greater than `seen` or `timeoutMs` of real time passed. Returns
// the version then (equal to `seen` on time-out). Any thread; does not pump messages.
std::uint64_t WaitForChange(std::uint64_t seen, DWORD timeoutMs);

// Calls `listener(version)` on the changing thread after every change, until removed. Keep it
// short: post work instead of taking snapshots inside. Returns a token for RemoveChangeListener.
int AddChangeListener(std::function<void(std::uint64_t)> listener);
void RemoveChangeListener(int token);

// The version of the last change in top-level window `topLevel` or in any window it holds: 0
// for one that never changed or is gone (a window's creation is a change of it).
std::uint64_t WindowChangeVersion(HWND topLevel);

// The version of the last change of `window` itself (its properties, or its list of children
// losing one): 0 for one that never changed or is gone.
std::uint64_t OwnChangeVersion(HWND window);

// Bumps the version, records it for `window` (what changed) and for `topLevel` (the top-level
// window holding it), and tells waiters and listeners. Both are null for a change in no live
// window (a top-level window went away). The tree calls this.
void NotifyChanged(HWND window, HWND topLevel);

// Drops the records of a destroyed window (the tree calls this).
void ForgetWindow(HWND window);

}  // namespace markui
