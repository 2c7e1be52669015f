#pragma once
// Test access to the single marking status window's process-wide state: the placement memory
// that makes every status window open where the last one was closed.

#include "status/DlgMarkStatus.h"

class CDlgMarkStatusTestApi {
public:
    // Forgets where the last status window was closed, so that a test starts as a process does.
    static void ResetPlacementMemory() { CDlgMarkStatus::ResetPlacementMemory(); }
};
