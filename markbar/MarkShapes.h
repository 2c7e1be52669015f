#pragma once
// The shapes' side of a run started from the control bar: every shape prepares its marking data
// before the hand-over and settles after the run (variable text and serial numbers advance),
// and a document its device finished is saved when the parameter set asks for that. Shared by
// the single-device run and the multi-card run. User-interface thread only.

#include <vector>

#include "host/DevDocs.h"
#include "host/MarkCtlData.h"

class CBaseDoc;
class CBaseFrame;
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

// SettleShapesAndSave for the frame's open documents, saving finished documents when the active
// document's parameter set has "save after mark" on.
void SettleRunShapes(CBaseFrame& frame, const std::vector<tagDevDocs>& devDocs,
                     const std::vector<int>& countsBefore, const tagMarkCtlData& ctlData);

// The documents a run's bookkeeping covers: with "MarkAct" the active one (none when no document
// is active), else every open document, in the frame's order.
std::vector<CBaseDoc*> DocsInScope(CBaseFrame& frame);

// After a run, before the shapes settle: every document in scope that is not modified yet and
// holds a text shape with a serial number or a mark counter (without "MarkAct" a visible one)
// is marked modified with its variable text changed, so that it is saved with its next numbers.
void FlagVariableTextDocs(CBaseFrame& frame);
