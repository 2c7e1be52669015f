#pragma once
// The pen parameter store: pen records in section "PENPAR" of the main configuration file, one
// entry per field and pen ("RUNSPEED_007"), and the plausibility check a pen must pass against
// the controller card before the editor accepts it.

#include <vector>

#include "core/IniFile.h"
#include "host/CardPar.h"
#include "host/PenPar.h"

// Replaces the list with the 256 pens stored in the file; missing keys take the list defaults
// (default colour table for pens 0 to 15). Always returns true.
bool LoadPenParList(CIniFile& store, std::vector<tagPenPar>& penList);

// Reads the default parameter set (entry 000) into the record; missing keys take the defaults
// of the default set. Fields that have no key keep the record's values.
void LoadPenParDefault(CIniFile& store, tagPenPar& pen);

// Writes the record's 44 stored fields as entry 000. Does not save the file: the shared store is
// written whenever its owner saves it.
void SavePenParDefault(CIniFile& store, tagPenPar pen);

// Checks the pen against the card. Returns true when the pen is acceptable; errorMask is 0 then,
// and otherwise holds one bit per fault (the laser-type bits share values with the length bits).
bool CheckPenPar(tagCardPar card, tagPenPar pen, int& errorMask);

// One fault of a pen against a card: its bit in CheckPenPar's mask and the language key of a
// text that names the field and its limit ("power above 100 %").
struct tagPenParFault {
    int m_nBit;
    const wchar_t* m_pszKey;
};

// The faults CheckPenPar finds, in the order it tests them; empty for an acceptable pen. Since
// bits are shared, these say which test failed where the mask cannot.
std::vector<tagPenParFault> FindPenParFaults(const tagCardPar& card, const tagPenPar& pen);

// Stores the given pen as the default parameter set: entry 000 of the file, renamed "Default",
// then reloads it into defaultPen and the whole list into managerPenList.
void StorePenAsDefaultParam(CIniFile& store, const tagPenPar& current, tagPenPar& defaultPen,
                            std::vector<tagPenPar>& managerPenList);
