#pragma once
// The plan file (".fcd"): INI text read through the configuration store in direct mode and
// written whole. Section "BAS" holds the start port ("MARKIO") and the item count ("ITEMNUM");
// item i is section "ITEM_1_i" with "FILENAME", "PARNAME", "PORTS", "MARKEDCOUNT" and
// "RELEVANT_DEV". Reading ignores every section past "ITEMNUM".

#include <vector>

#include "filesmark/PlanModel.h"
#include "platform/text/CString.h"

// The name of item i's section: "ITEM_1_" and i in decimal.
CString PlanItemSection(int nItem);

// What a plan file gave: its start port, the items it holds in file order, and one line per
// part of the file that could not be used (empty for a whole file).
struct tagPlanFileContent {
    int m_nStartPort = 0;  // "MARKIO": -1 none, 0..7; a missing value reads as 0
    std::vector<tagFileItem> m_items;
    std::vector<CString> m_problems;
};

// Reads the plan file at strPath (a full path); never writes it. A missing file holds no items.
// A file that cannot be a plan (empty or blank, NUL bytes or other control characters, too large
// or unreadable) gives no items and one problem. An item section is skipped when its "FILENAME"
// is empty or its "PORTS" holds no value (empty, or only commas); each "PORTS" value is read as
// _wtoi reads it, and every value other than -1 (ignored) and 1 (high) asks for a low input, so
// conditions are always -1, 0 or 1. Sections that "ITEMNUM" promises but the file lacks are
// counted; a "MARKIO" outside -1..7 reads as -1. Each such finding adds a line to m_problems:
// the section and key as the file spells them, then what is wrong in the language's text.
// The time taken grows with the file's size, not with the count the file claims. Items come
// without alias and document.
tagPlanFileContent ReadPlanFile(const CString& strPath);

// Replaces the plan file at strPath (a full path) with the plan in one atomic replace: "MARKIO",
// "ITEMNUM", then every item's keys in plan order, exactly the bytes that writing them one key
// at a time gives to a new file (in the encoding the old file was in); nothing of what the file
// held before stays, and a kill leaves the old plan or the new one, whole. deviceIds gives each
// item's "RELEVANT_DEV" (the plan list's device column); an item without an entry there writes
// its own device id. A file that already holds those bytes is not written. False, the file as it
// was, when the file cannot be written, or when something other than a readable file of at most
// the profile size limit is in its place.
bool WritePlanFile(const CString& strPath, int nStartPort, const std::vector<tagFileItem>& items,
                   const std::vector<CString>& deviceIds);
