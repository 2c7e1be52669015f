#pragma once
// Change notifications of the window tree, usable from any thread. Every change of an
// observable property (caption, rect, visibility, check, text, items, cells, ...) bumps one
// process-wide version number. A watcher on another thread waits for the version to move past
// the one it saw, then asks the UI thread (a posted or sent task, MessageQueue.h) for a new
// snapshot; a listener is called on the changing thread right after each change.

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

// Bumps the version and tells waiters and listeners (the tree calls this).
void NotifyChanged();

}  // namespace markui
