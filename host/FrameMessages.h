#pragma once
// The contract between the library's windows and their host: the window messages they exchange,
// and the user rights the windows ask the frame about (the run-log levels are core/RunLog.h's). A
// host handles the messages to the main frame and may send the ones marked "host → ...".
// Window-private messages (a dialog talking to its own worker thread) stay with their window.

#include "platform/runtime/Messages.h"

// --- Messages to the host's main frame -------------------------------------------------------

// Control bar → main frame: the bar's selected device changed. WPARAM 0; LPARAM: address of the
// new device identifier (a CString, valid only during the call). The frame makes it current.
constexpr UINT kMsgSelectedDeviceChanged = WM_USER + 500;
// Association dialog or control bar → main frame: the device–document association changed
// (SetDevDocs was called). Both parameters 0; the host refreshes what depends on it.
constexpr UINT kMsgAssociationChanged = WM_USER + 1025;

// --- Messages to the marking control bar -----------------------------------------------------

// Host → control bar: press Mark, whatever the multi-card box says (an I/O edge, a remote
// start). Both parameters 0; returns 0.
constexpr UINT kMsgDoMark = WM_USER + 226;
// Host → control bar and pen list panel: run the red light. WPARAM: the CDlgRTSBase window that
// owns the run (its UpdateStatus is polled); 0 does nothing and returns 1. Otherwise returns 0.
constexpr UINT kMsgRedLight = WM_USER + 229;
// Host → control bar: load the multi-card association scheme named by "DEVDOCSCHEME". Both
// parameters 0; returns 0.
constexpr UINT kMsgLoadMultiScheme = WM_USER + 1029;

// --- Messages to the status windows ----------------------------------------------------------

// Owner → status window: the new status text. WPARAM 0; LPARAM: address of a CString, valid only
// during the call (sent, never posted).
constexpr UINT kMsgStatusText = WM_USER + 211;
// Owner → status window (single or several devices): close as Stop does. Both parameters 0.
constexpr UINT kMsgCloseStatus = WM_USER + 250;

// --- Messages to the multi-file marking dialog -----------------------------------------------

// Host → multi-file dialog: rewrite one row of the plan list from its item. LPARAM: address of
// an int row index. Returns 0.
constexpr UINT kMsgFilesMarkRefreshRow = WM_USER + 300;
// Host → multi-file dialog: press Mark (start when idle, stop when running). Returns 0.
constexpr UINT kMsgFilesMarkMark = WM_USER + 301;
// Host → multi-file dialog: press Exit (only when idle). Returns 0.
constexpr UINT kMsgFilesMarkQuit = WM_USER + 302;

// --- Messages to the offline dialog ----------------------------------------------------------

// Host → offline dialog: refresh the mode display (seen in its message pre-translation).
constexpr UINT kMsgOfflineRefreshMode = WM_USER + 502;

// --- User rights (CBaseFrame::IsHaveUserPower) -----------------------------------------------

// Edit parameters and pens.
constexpr int kRightParameters = 5;
// Mark and run the red light.
constexpr int kRightMarking = 6;
// Use offline marking.
constexpr int kRightOffline = 7;
