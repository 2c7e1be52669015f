// The frame's collectors: the device-document list of a run, built from the device service's
// live association and the open documents, and the check whether continuous marking is
// possible with such a list.
#pragma once

#include <vector>

#include "host/BaseMarkMgr.h"

class CBaseDoc;

namespace sim {

// Fills `list` (emptied first) with one entry per device, in service order, that has at least
// one open document to mark: per associated document (association order) its path, its
// visible shapes (only the selected ones with bSelectedOnly; with bVisibleOnly false the
// hidden ones too) whose pen is switched on, and a copy of its pen list. nDocIndex is a
// document's index field (CBaseDoc::GetDocID) to collect only that document, or -1 for all.
// Documents that are associated but not open, and documents without a shape to mark, are
// left out.
void CollectDevDocs(CBaseMarkMgr& markMgr, const std::vector<CBaseDoc*>& docs,
                    std::vector<tagDevDocs>& list, int nDocIndex, bool bSelectedOnly,
                    bool bVisibleOnly);

// As CollectDevDocs, but each device's documents come in the host's document order, and with
// bFirstDocOnly a device takes only its first such document (what continuous marking can do).
void CollectDevDocsEx(CBaseMarkMgr& markMgr, const std::vector<CBaseDoc*>& docs,
                      std::vector<tagDevDocs>& list, int nDocIndex, bool bSelectedOnly,
                      bool bFirstDocOnly);

// True when continuous marking is impossible with the list: a device repeats a mark of one
// document until stopped, so a device that appears in two entries, or whose entry holds more
// than one document, conflicts. An empty list does not conflict.
bool CheckDevDocConflict(const std::vector<tagDevDocs>& list);

}  // namespace sim
