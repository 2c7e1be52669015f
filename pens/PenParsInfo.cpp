/*
 * Turns a pen field type into what a list column needs: its caption, its default width and the
 * cell text for one pen. Captions and widths come from a table indexed by the type number, cell
 * texts from a switch over the column's type. The column set travels between a configuration
 * section and the column dialog by way of PenParsInfo objects, and the dialog's rows are built
 * from and turned back into them. Type numbers are stored as plain integers, so the table, the
 * enum and existing configuration files have to agree.
 */
#include "pens/PenParsInfo.h"

#include "core/IniFile.h"
#include "host/DlgSelectCol.h"

namespace {

// A row's position in kTypes is its PenParType value. Inserting or reordering rows would shift the
// captions and widths of later types and change what stored type numbers mean.
struct TypeInfo {
    const wchar_t* captionKey;  // null: no caption
    int width;
};

// Caption key and default width of the types 0 to 26.
constexpr TypeInfo kTypes[] = {
    {L"IDS_PEN_ID", 40},
    {L"IDS_PEN_SWITCH", 40},
    {L"IDS_NAME", 80},
    {L"IDC_STATIC_MACHINE_COUNT", 100},
    {L"IDC_STATIC_RUN_SPEED", 100},
    {L"IDS_LASER_POWER", 60},
    {L"IDS_LASER_POWER_ENABLETIME", 40},
    {L"IDS_CURRENT", 40},
    {L"IDC_STATIC_LASER_HZ", 80},
    {L"IDC_STATIC_ZKB", 100},
    {L"IDC_STATIC_OPEN_DELAY", 100},
    {L"IDC_STATIC_SHUT_DELAY", 100},
    {L"IDC_STATIC_END_DELAY", 100},
    {L"IDC_STATIC_CORNER_DELAY", 100},
    {L"IDS_STEP_MARK", 100},
    {L"IDC_STATIC_STEP_DELAY", 100},
    {nullptr, 80},
    {nullptr, 80},
    {nullptr, 80},
    {nullptr, 80},
    {nullptr, 80},
    {nullptr, 80},
    {nullptr, 80},
    {nullptr, 80},
    {L"IDS_LASER_CORNERDELAY_VARIABLE", 100},
    {L"IDS_LASER_MOPA_PULSE_WIDTH", 100},
    {L"IDS_LASER_ENABLE VOLTAGE OUTPUT", 100},
};

// The lower bound matters because a stored number can be negative. Types -1 and 27 give null,
// while 16 gives a row whose caption key is null, so callers have to tell the two cases apart. The
// table needs at least GetLabelCount() rows for this check to hold.
const TypeInfo* InfoOf(PenParType type) {
    const int index = static_cast<int>(type);
    return index >= 0 && index < PenParsInfo::GetLabelCount() ? &kTypes[index] : nullptr;
}

// The conversion in the format has to suit the field's type: %d for the integer fields, %0.2f for
// the floating-point ones.
template <typename Value>
CString Text(const wchar_t* format, Value value) {
    return CString(WinFormat(format, value));
}

}  // namespace

// Any width set earlier is lost here, so code restoring a saved width calls SetWidth after this.
void PenParsInfo::SetType(PenParType type) {
    m_type = type;
    m_nWidth = GetDefaultWidth(type);
}

// Reserved types take the width from their own rows; kUnknownWidth serves only numbers outside the
// table.
int PenParsInfo::GetDefaultWidth(PenParType type) {
    const TypeInfo* info = InfoOf(type);
    return info ? info->width : kUnknownWidth;
}

// An empty result covers three cases: a number outside the table, a reserved type and a null
// pLang. PenColumnChoices relies on it to leave out types that have no caption.
CString PenParsInfo::GetLabelName(PenParType type, CLang* pLang) {
    const TypeInfo* info = InfoOf(type);
    if (info == nullptr || info->captionKey == nullptr || pLang == nullptr) {
        return CString();
    }
    return pLang->GetString(info->captionKey);
}

// The texts for on and off come from CLang::Instance(), not from a language object handed in as
// for captions. Floating-point fields show two decimals, so a speed of 800 reads "800.00".
CString PenParsInfo::GetValue(const tagPenPar& pen, int nIndex) const {
    switch (m_type) {
        case PenParType::Id:
            return Text(L"%d", nIndex);
        // Only the value 1 shows as on; 0, 2 or a negative number shows as off.
        case PenParType::Switch:
            return CLang::Instance()->GetString(pen.m_nSwitch == 1 ? L"IDS_SWITCH_ON"
                                                                   : L"IDS_SWITCH_OFF");
        case PenParType::Name:
            return pen.m_strName;
        case PenParType::MachineCount:
            return Text(L"%d", pen.m_nMachineCount);
        case PenParType::Speed:
            return Text(L"%0.2f", pen.m_fSpeed);
        case PenParType::Power:
            return Text(L"%d", pen.m_nPower);
        case PenParType::PowerEnableTime:
            return Text(L"%d", pen.m_nPowerEnableTime);
        case PenParType::Current:
            return Text(L"%0.2f", pen.m_fCurrent);
        case PenParType::Frequency:
            return Text(L"%0.2f", pen.m_fFrequency);
        case PenParType::QPulseWidth:
            return Text(L"%0.2f", pen.m_fQPulseWidth);
        case PenParType::OpenDelay:
            return Text(L"%d", pen.m_nOpenDelay);
        case PenParType::ShutDelay:
            return Text(L"%d", pen.m_nShutDelay);
        case PenParType::EndDelay:
            return Text(L"%d", pen.m_nEndDelay);
        case PenParType::CornerDelay:
            return Text(L"%d", pen.m_nCornerDelay);
        case PenParType::StepLength:
            return Text(L"%0.2f", pen.m_fStepLen);
        case PenParType::StepDelay:
            return Text(L"%d", pen.m_nStepDelay);
        case PenParType::VarCornerDelay:
            return CLang::Instance()->GetString(
                pen.m_bVarCornerDelay ? L"IDS_VAR_CORNER_DELAY_ON" : L"IDS_VAR_CORNER_DELAY_OFF");
        case PenParType::PulseWidth:
            return Text(L"%d", pen.m_nPulseWidth);
        case PenParType::EnableVoltage:
            return Text(L"%d", pen.m_nEnableVoltage);
        // Reached by the reserved types 16 to 23 and by any other number a stored column may
        // carry.
        default:
            return CString();
    }
}

// ---- Stored column list ------------------------------------------------------------------------

namespace {

// The key of a stored column's field ("Type" or "Width").
CString ColumnKey(size_t nColumn, const wchar_t* field) {
    CString key;
    // The column number starts at 0 and is not padded, so column 12 gives "PenInfo_12_Width". The
    // cast is needed because %d expects an int, not a size_t.
    key.Format(L"PenInfo_%d_%s", static_cast<int>(nColumn), field);
    return key;
}

}  // namespace

// Each column gets its type's default width: 40, 40, 80, 100 and 60 pixels.
std::vector<PenParsInfo> DefaultPenColumns() {
    return {PenParsInfo(PenParType::Id), PenParsInfo(PenParType::Switch),
            PenParsInfo(PenParType::Name), PenParsInfo(PenParType::MachineCount),
            PenParsInfo(PenParType::Power)};
}

// Loading is all or nothing: one rejected entry discards the columns already read and gives the
// default set.
std::vector<PenParsInfo> LoadPenColumns(CIniFile& store, const wchar_t* section) {
    const int count = store.GetInt(section, L"PenInfoCount", 0);
    if (count == 0) {
        return DefaultPenColumns();
    }
    std::vector<PenParsInfo> columns;
    for (int i = 0; i < count; ++i) {
        const size_t column = static_cast<size_t>(i);
        // The label count, 27, stands in for a missing type, so the check below can recognise the
        // gap.
        const int type =
            store.GetInt(section, ColumnKey(column, L"Type"), PenParsInfo::GetLabelCount());
        const int width = store.GetInt(section, ColumnKey(column, L"Width"), 0);
        // Only type 27 and width -1 are rejected. A type such as 40 is kept and shows empty texts,
        // and a missing width is kept as 0.
        if (type == PenParsInfo::GetLabelCount() || width == -1) {
            return DefaultPenColumns();
        }
        PenParsInfo info;
        // The type goes first, since SetType would overwrite the stored width with the default
        // one.
        info.SetType(static_cast<PenParType>(type));
        info.SetWidth(width);
        columns.push_back(info);
    }
    return columns;
}

bool SavePenColumns(CIniFile& store, const wchar_t* section,
                    const std::vector<PenParsInfo>& columns) {
    // A stored count of 0 would be read back as the default columns, so an empty list cannot be
    // represented and the previous entries stay.
    if (columns.empty()) {
        return false;
    }
    // Entries beyond the new count are not removed. After going from five columns to three, those
    // numbered 3 and 4 remain but are not read, because loading stops at the count.
    store.SetInt(section, L"PenInfoCount", static_cast<int>(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        store.SetInt(section, ColumnKey(i, L"Type"), static_cast<int>(columns[i].GetType()));
        store.SetInt(section, ColumnKey(i, L"Width"), columns[i].GetWidth());
    }
    return true;
}

// ---- The column dialog's columns ---------------------------------------------------------------

std::vector<tagPenColumn> PenColumnsShown(const std::vector<PenParsInfo>& columns, CLang* pLang) {
    // The order of the columns is kept, and each keeps its current width rather than the type's
    // default.
    std::vector<tagPenColumn> shown;
    for (const PenParsInfo& info : columns) {
        shown.push_back(
            {static_cast<int>(info.GetType()), info.GetWidth(), info.GetDescription(pLang)});
    }
    return shown;
}

std::vector<tagPenColumn> PenColumnChoices(CLang* pLang) {
    std::vector<tagPenColumn> choices;
    for (int type = 0; type < PenParsInfo::GetLabelCount(); ++type) {
        const PenParsInfo info(static_cast<PenParType>(type));
        const CString caption = info.GetDescription(pLang);
        // Drops the reserved types 16 to 23, which leaves at most 19 choices out of 27.
        if (!caption.IsEmpty()) {
            choices.push_back({type, info.GetWidth(), caption});
        }
    }
    return choices;
}

std::vector<PenParsInfo> PenColumnsChosen(const std::vector<tagPenColumn>& columns) {
    std::vector<PenParsInfo> chosen;
    for (const tagPenColumn& column : columns) {
        // The constructor sets the default width, which the dialog's width then replaces. The
        // caption is not carried back, as it can be looked up from the type again.
        PenParsInfo info(static_cast<PenParType>(column.m_nType));
        info.SetWidth(column.m_nWidth);
        chosen.push_back(info);
    }
    return chosen;
}
