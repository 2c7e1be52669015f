#pragma once
// The plan file (".fcd"): INI text read and written through the configuration store in direct
// mode. Section "BAS" holds the start port ("MARKIO") and the item count ("ITEMNUM"); item i is
// section "ITEM_1_i" with "FILENAME", "PARNAME", "PORTS", "MARKEDCOUNT" and "RELEVANT_DEV".
// Writing goes key by key into the existing file, so a shorter plan saved over a longer one
// leaves the former items' sections behind; reading ignores every section past "ITEMNUM".

#include <vector>

#include "filesmark/PlanModel.h"
#include "platform/text/CString.h"

class CIniFile;

// The name of item i's section: "ITEM_1_" and i in decimal.
CString PlanItemSection(int nItem);

// What a plan file gave: its start port, the items it holds in file order, and one line per
// part of the file that could not be used (empty for a whole file).
struct tagPlanFileContent {
    int m_nStartPort = 0;  // "MARKIO": -1 none, 0..7; a missing value reads as 0
    std::vector<tagFileItem> m_items;
    std::vector<CString> m_problems;
};

// Reads the plan file at strPath (a full path); never writes it. A missing or empty file holds
// no items. An item section is skipped when its "FILENAME" is empty, its "PORTS" holds no
// value (empty, or only commas) or a "PORTS" value is not -1, 0 or 1; sections that "ITEMNUM"
// promises but the file lacks are counted; a "MARKIO" outside -1..7 reads as -1. Each such finding
// adds a line to m_problems. The time taken grows with the file's size, not with the count the file
// claims. Items come without alias and document.
tagPlanFileContent ReadPlanFile(const CString& strPath);

// Writes the start port, the item count and every item in plan order into the store, one key
// at a time in the order of the file's table. deviceIds gives each item's "RELEVANT_DEV" (the
// plan list's device column); an item without an entry there writes its own device id.
void WritePlanFile(CIniFile& store, int nStartPort, const std::vector<tagFileItem>& items,
                   const std::vector<CString>& deviceIds);
