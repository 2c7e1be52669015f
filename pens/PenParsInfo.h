#pragma once
// PenParsInfo: one column of the pen list, a pen field type and the column's width in pixels.
// The column types name the pen fields the list can show; the caption and the cell text of each
// come from here.

#include <vector>

#include "host/Lang.h"
#include "host/PenPar.h"
#include "platform/text/CString.h"

class CIniFile;
struct tagPenColumn;

// The pen fields a list column can show. Stored files may hold any number; values outside
// 0 to 26 show an empty caption and cell, and kLabelCount marks an invalid stored entry.
enum class PenParType : int {
    Id = 0,
    Switch = 1,
    Name = 2,
    MachineCount = 3,
    Speed = 4,
    Power = 5,
    PowerEnableTime = 6,
    Current = 7,
    Frequency = 8,
    QPulseWidth = 9,
    OpenDelay = 10,
    ShutDelay = 11,
    EndDelay = 12,
    CornerDelay = 13,
    StepLength = 14,
    StepDelay = 15,
    // 16 to 23 are reserved: empty caption and cell.
    VarCornerDelay = 24,
    PulseWidth = 25,
    EnableVoltage = 26,
    LabelCount = 27,
};

class PenParsInfo {
public:
    static constexpr int kUnknownWidth = 80;

    PenParsInfo() = default;
    explicit PenParsInfo(PenParType type) { SetType(type); }

    PenParType GetType() const { return m_type; }
    // Sets the type and the type's default width.
    void SetType(PenParType type);
    int GetWidth() const { return m_nWidth; }
    void SetWidth(int nWidth) { m_nWidth = nWidth; }

    // The column caption of a type (a language text; empty for reserved and unknown types).
    static CString GetLabelName(PenParType type, CLang* pLang);
    // The caption of this column's type.
    CString GetDescription(CLang* pLang) const { return GetLabelName(m_type, pLang); }
    // The cell text of this column for pen nIndex.
    CString GetValue(const tagPenPar& pen, int nIndex) const;
    // The default width of a type in pixels.
    static int GetDefaultWidth(PenParType type);
    // The number of column types (27).
    static int GetLabelCount() { return static_cast<int>(PenParType::LabelCount); }

    PenParsInfo& operator=(const PenParsInfo&) = default;
    PenParsInfo(const PenParsInfo&) = default;
    friend bool operator==(const PenParsInfo&, const PenParsInfo&) = default;

private:
    PenParType m_type = PenParType::Id;
    int m_nWidth = 40;
};

// The pen list's columns as a configuration section stores them: "PenInfoCount", then
// "PenInfo_<i>_Type" and "PenInfo_<i>_Width" for each column.
// The default columns: pen id, switch, name, machining count and power.
std::vector<PenParsInfo> DefaultPenColumns();
// The stored columns; the default ones when none or an invalid one is stored.
std::vector<PenParsInfo> LoadPenColumns(CIniFile& store, const wchar_t* section);
// Stores the columns; false (nothing written) for an empty list.
bool SavePenColumns(CIniFile& store, const wchar_t* section,
                    const std::vector<PenParsInfo>& columns);

// The columns as the column dialog (CDlgSelectCol) edits them, with their captions.
std::vector<tagPenColumn> PenColumnsShown(const std::vector<PenParsInfo>& columns, CLang* pLang);
// What the column dialog offers: every type with a caption, at its default width.
std::vector<tagPenColumn> PenColumnChoices(CLang* pLang);
// The columns the dialog's answer names.
std::vector<PenParsInfo> PenColumnsChosen(const std::vector<tagPenColumn>& columns);
