#include "filesmark/PlanFile.h"

#include "core/IniFile.h"
#include "core/NumberedSections.h"
#include "core/SplitString.h"
#include "platform/text/Profile.h"
#include "platform/text/WinFormat.h"

namespace {

constexpr const wchar_t* kBasSection = L"BAS";
constexpr const wchar_t* kKeyStartPort = L"MARKIO";
constexpr const wchar_t* kKeyItemCount = L"ITEMNUM";
constexpr const wchar_t* kKeyFileName = L"FILENAME";
constexpr const wchar_t* kKeyParName = L"PARNAME";
constexpr const wchar_t* kKeyPorts = L"PORTS";
constexpr const wchar_t* kKeyMarkedCount = L"MARKEDCOUNT";
constexpr const wchar_t* kKeyDevice = L"RELEVANT_DEV";
constexpr const wchar_t* kItemSectionPrefix = L"ITEM_1_";
constexpr int kHighestInput = 7;

// The item sections present in the file below the count, in ascending order. The loop over
// the count the file claims would take for ever on a hand-edited "ITEMNUM"; a section the file
// lacks would give an empty "FILENAME" and be skipped anyway.
std::vector<int> PresentItemSections(const CString& strPath, int nCount) {
    return NumberedSectionsBelow(GetProfileSectionNames(strPath), kItemSectionPrefix, nCount);
}

// A condition as the item dialog makes them: -1, 0 or 1, written as a decimal number.
bool ReadCondition(const CString& strPiece, tagFileItem::tagCtlPort& value) {
    const CString digits = strPiece[0] == L'-' || strPiece[0] == L'+' ? strPiece.Mid(1) : strPiece;
    if (digits.IsEmpty() || digits.SpanIncluding(L"0123456789") != digits ||
        digits.GetLength() > 10) {
        return false;
    }
    value = _wtoi(strPiece);
    return value >= tagFileItem::kPortIgnored && value <= tagFileItem::kPortHigh;
}

template <typename... Args>
void AddProblem(std::vector<CString>& problems, const wchar_t* format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    problems.push_back(text);
}

}  // namespace

CString PlanItemSection(int nItem) {
    return NumberedSectionName(kItemSectionPrefix, nItem);
}

tagPlanFileContent ReadPlanFile(const CString& strPath) {
    tagPlanFileContent content;
    const CIniFile store(strPath, true);
    content.m_nStartPort = store.GetInt(kBasSection, kKeyStartPort, 0);
    if (content.m_nStartPort < -1 || content.m_nStartPort > kHighestInput) {
        AddProblem(content.m_problems, L"[BAS] MARKIO=%d: 无效的输入端口, 已改为 NULL",
                   content.m_nStartPort);
        content.m_nStartPort = -1;
    }
    const int nCount = store.GetInt(kBasSection, kKeyItemCount, 0);
    if (nCount < 0) {
        AddProblem(content.m_problems, L"[BAS] ITEMNUM=%d: 无效的项数", nCount);
    }
    const std::vector<int> present = PresentItemSections(strPath, nCount);
    if (nCount > 0 && static_cast<long long>(present.size()) < nCount) {
        AddProblem(content.m_problems, L"[BAS] ITEMNUM=%d: 缺少 %d 个项节", nCount,
                   nCount - static_cast<int>(present.size()));
    }
    for (int nIndex : present) {
        const CString section = PlanItemSection(nIndex);
        tagFileItem item;
        item.m_strFileName = store.GetString(section, kKeyFileName, L"");
        if (item.m_strFileName.IsEmpty()) {
            AddProblem(content.m_problems, L"[%s] FILENAME 为空, 已跳过", section);
            continue;
        }
        const CString ports = store.GetString(section, kKeyPorts, L"");
        const std::vector<CString> pieces = SplitString(ports, L",");
        // "," alone holds no condition either: such an item would match any inputs.
        if (pieces.empty()) {
            AddProblem(content.m_problems, L"[%s] PORTS 为空, 已跳过", section);
            continue;
        }
        bool bValid = true;
        for (const CString& piece : pieces) {
            tagFileItem::tagCtlPort value = 0;
            bValid = bValid && ReadCondition(piece, value);
            item.m_ports.push_back(value);
        }
        if (!bValid) {
            AddProblem(content.m_problems, L"[%s] PORTS=%s: 条件只能是 -1, 0 或 1, 已跳过", section,
                       ports);
            continue;
        }
        item.m_strParName = store.GetString(section, kKeyParName, L"");
        item.m_nMarkedCount = store.GetInt(section, kKeyMarkedCount, 0);
        item.m_strDevID = store.GetString(section, kKeyDevice, L"");
        content.m_items.push_back(std::move(item));
    }
    return content;
}

void WritePlanFile(CIniFile& store, int nStartPort, const std::vector<tagFileItem>& items,
                   const std::vector<CString>& deviceIds) {
    store.SetInt(kBasSection, kKeyStartPort, nStartPort);
    store.SetInt(kBasSection, kKeyItemCount, static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const tagFileItem& item = items[i];
        const CString section = PlanItemSection(static_cast<int>(i));
        store.SetString(section, kKeyFileName, item.m_strFileName);
        store.SetString(section, kKeyParName, item.m_strParName);
        store.SetString(section, kKeyPorts, item.FormatPorts());
        store.SetInt(section, kKeyMarkedCount, item.m_nMarkedCount);
        store.SetString(section, kKeyDevice, i < deviceIds.size() ? deviceIds[i] : item.m_strDevID);
    }
}
