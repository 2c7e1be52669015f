#pragma once
// The shapes' side of a run started from the control bar: every shape prepares its marking data
// before the hand-over and settles after the run (variable text and serial numbers advance),
// and a document its device finished is saved when the parameter set asks for that. Shared by
// the single-device run and the multi-card run.

#include <vector>

#include "host/DevDocs.h"
#include "host/MarkCtlData.h"

class CBaseDoc;
class CBaseMarkMgr;

// Reads each entry's device count, in list order, and prepares every shape of that entry's
// documents with it (PrepareBeforeMark). Returns the counts, one per entry.
std::vector<int> PrepareShapesForMark(CBaseMarkMgr& markMgr, const std::vector<tagDevDocs>& devDocs,
                                      const tagMarkCtlData& ctlData);

// After the run, for each entry of a known device, in order: every shape of its documents
// settles with the entry's count before (countsBefore, as PrepareShapesForMark returned it) and
// the device's count now (CleanupAfterMark). With bSaveFinished, when the device's state is 4
// (finished), the first of openDocs whose path equals the entry's (exactly) is saved, provided
// the path is not empty, its file exists and the document is modified.
void SettleShapesAndSave(CBaseMarkMgr& markMgr, const std::vector<CBaseDoc*>& openDocs,
                         const std::vector<tagDevDocs>& devDocs,
                         const std::vector<int>& countsBefore, const tagMarkCtlData& ctlData,
                         bool bSaveFinished);
