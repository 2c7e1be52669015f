// How the simulated host reads its parameter manager from "config\QorCAD.cfg": the system
// record (section "SYSPAR"), the 256 pens (section "PENPAR") and the card parameter sets (one
// section per name listed in "SYSPAR"/"PARNAMES"). Every value that is missing, unreadable or
// out of range takes the documented default (docs/sim-app.md), so a damaged file still gives
// a working station.
#pragma once

#include <vector>

#include "host/ParaMgr.h"

class CIniFile;

namespace sim {

constexpr int kPenCount = 256;

// Fills the parameter manager from the store. Returns the number of values that were present
// but unusable and were replaced by their defaults.
int LoadParaMgr(const CIniFile& ini, CParaMgr& paraMgr);

// Reads the card parameter set named strName from its section; fields out of range take the
// defaults of tagCardPar. Adds to nReplaced for every replaced value.
tagCardPar LoadCardPar(const CIniFile& ini, const CString& strName, int& nReplaced);

// Writes a card parameter set into its section (the parameter dialogs' OK).
void SaveCardPar(CIniFile& ini, const tagCardPar& cardPar);

// Pen nIndex of section "PENPAR" (keys with "_%03d"); missing keys keep the record's values.
void LoadPen(const CIniFile& ini, int nIndex, tagPenPar& pen);

}  // namespace sim
