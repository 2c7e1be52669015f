#include "filesmark/PlanFile.h"

#include <algorithm>
#include <string>

#include "core/IniFile.h"
#include "core/NumberedSections.h"
#include "core/SplitString.h"
#include "host/Lang.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileLock.h"
#include "platform/text/FileSystem.h"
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
constexpr const wchar_t* kLineEnd = L"\r\n";

// The item sections present in the file below the count, in ascending order. The loop over
// the count the file claims would take for ever on a hand-edited "ITEMNUM"; a section the file
// lacks would give an empty "FILENAME" and be skipped anyway.
std::vector<int> PresentItemSections(const CString& strPath, int nCount) {
    return NumberedSectionsBelow(GetProfileSectionNames(strPath), kItemSectionPrefix, nCount);
}

// A condition as the matcher reads it: -1 ignores the input, 1 wants it high, and every other
// value wants it low, so a plan from elsewhere that writes "2" for low keeps its item.
tagFileItem::tagCtlPort ReadCondition(const CString& strPiece) {
    const int value = _wtoi(strPiece);
    return value == tagFileItem::kPortIgnored || value == tagFileItem::kPortHigh
               ? value
               : tagFileItem::kPortLow;
}

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

bool IsBlank(wchar_t ch) {
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n';
}

bool IsControl(wchar_t ch) {
    return (ch < 0x20 && ch != L'\t' && ch != L'\r' && ch != L'\n') || ch == 0x7F;
}

// Why a file's text cannot be a plan; empty when it may be one. The profile parser would read
// such a file as an empty plan, or as pieces of one, without a word.
CString NotAPlanText(const std::string& bytes) {
    const std::wstring text = DecodeText(bytes, DetectTextEncoding(bytes));
    if (text.find(L'\0') != std::wstring::npos) {
        return Text(L"IDS_FILESMARK_PLAN_HAS_NUL");
    }
    if (std::any_of(text.begin(), text.end(), IsControl)) {
        return Text(L"IDS_FILESMARK_PLAN_BINARY");
    }
    if (std::all_of(text.begin(), text.end(), IsBlank)) {
        return Text(L"IDS_FILESMARK_PLAN_EMPTY");
    }
    return CString();
}

// Why the file at strPath as a whole cannot be read as a plan; empty when it can, or when there
// is no file (a plan never saved).
CString NotAPlanFile(const CString& strPath) {
    FileStatus status;
    if (!GetFileStatus(strPath, status)) {
        return CString();
    }
    // Looked at before reading: a huge file is refused without being held in memory.
    if (status.isFolder || status.size > kMaxProfileFileBytes) {
        return Text(status.isFolder ? L"IDS_FILESMARK_PLAN_FOLDER"
                                    : L"IDS_FILESMARK_PLAN_TOO_LARGE");
    }
    std::string bytes;
    if (!ReadFileBytes(strPath, bytes)) {
        return Text(L"IDS_FILESMARK_PLAN_UNREADABLE");
    }
    return NotAPlanText(bytes);
}

// A finding as "where: what": the section and key as the file spells them, then the language's
// text of what is wrong with them.
void AddProblem(std::vector<CString>& problems, const CString& strWhere, const CString& strWhat) {
    problems.push_back(strWhere + L": " + strWhat);
}

void AppendLine(std::wstring& text, const wchar_t* key, const CString& value) {
    text += key;
    text += L'=';
    text += value.View();
    text += kLineEnd;
}

// The bytes that writing the plan key by key, in the order of the file's table, gives to a new
// file in this encoding: the writer adds each new section at the end with a header line, and
// each new key after the last of its section, every line ending in CR LF. Made here in one pass:
// the writer's own path indexes the whole text again for every section it adds, 58 ms for a
// plan of 500 items.
std::string PlanBytes(int nStartPort, const std::vector<tagFileItem>& items,
                      const std::vector<CString>& deviceIds, TextEncoding encoding) {
    std::wstring text = L"[BAS]";
    text += kLineEnd;
    AppendLine(text, kKeyStartPort, WinFormat(L"%d", nStartPort).c_str());
    AppendLine(text, kKeyItemCount, WinFormat(L"%d", static_cast<int>(items.size())).c_str());
    for (size_t i = 0; i < items.size(); ++i) {
        const tagFileItem& item = items[i];
        text += L"[";
        text += PlanItemSection(static_cast<int>(i)).View();
        text += L"]";
        text += kLineEnd;
        AppendLine(text, kKeyFileName, item.m_strFileName);
        AppendLine(text, kKeyParName, item.m_strParName);
        AppendLine(text, kKeyPorts, item.FormatPorts());
        AppendLine(text, kKeyMarkedCount, WinFormat(L"%d", item.m_nMarkedCount).c_str());
        AppendLine(text, kKeyDevice, i < deviceIds.size() ? deviceIds[i] : item.m_strDevID);
    }
    return std::string(ByteOrderMark(encoding)) + EncodeText(text, encoding);
}

}  // namespace

CString PlanItemSection(int nItem) {
    return NumberedSectionName(kItemSectionPrefix, nItem);
}

tagPlanFileContent ReadPlanFile(const CString& strPath) {
    tagPlanFileContent content;
    const CString notAPlan = NotAPlanFile(strPath);
    if (!notAPlan.IsEmpty()) {
        content.m_problems.push_back(notAPlan);
        return content;
    }
    const CIniFile store(strPath, true);
    content.m_nStartPort = store.GetInt(kBasSection, kKeyStartPort, 0);
    if (content.m_nStartPort < -1 || content.m_nStartPort > kHighestInput) {
        AddProblem(content.m_problems, WinFormat(L"[BAS] MARKIO=%d", content.m_nStartPort).c_str(),
                   Text(L"IDS_FILESMARK_PLAN_BAD_START_INPUT"));
        content.m_nStartPort = -1;
    }
    const int nCount = store.GetInt(kBasSection, kKeyItemCount, 0);
    if (nCount < 0) {
        AddProblem(content.m_problems, WinFormat(L"[BAS] ITEMNUM=%d", nCount).c_str(),
                   Text(L"IDS_FILESMARK_PLAN_BAD_COUNT"));
    }
    const std::vector<int> present = PresentItemSections(strPath, nCount);
    if (nCount > 0 && static_cast<long long>(present.size()) < nCount) {
        CString missing;
        missing.Format(Text(L"IDS_FILESMARK_PLAN_MISSING_ITEMS").GetString(),
                       nCount - static_cast<int>(present.size()));
        AddProblem(content.m_problems, WinFormat(L"[BAS] ITEMNUM=%d", nCount).c_str(), missing);
    }
    for (int nIndex : present) {
        const CString section = PlanItemSection(nIndex);
        tagFileItem item;
        item.m_strFileName = store.GetString(section, kKeyFileName, L"");
        if (item.m_strFileName.IsEmpty()) {
            AddProblem(content.m_problems, L"[" + section + L"] FILENAME",
                       Text(L"IDS_FILESMARK_PLAN_ITEM_SKIPPED"));
            continue;
        }
        const CString ports = store.GetString(section, kKeyPorts, L"");
        const std::vector<CString> pieces = SplitString(ports, L",");
        // "," alone holds no condition either: such an item would match any inputs.
        if (pieces.empty()) {
            AddProblem(content.m_problems, L"[" + section + L"] PORTS",
                       Text(L"IDS_FILESMARK_PLAN_ITEM_SKIPPED"));
            continue;
        }
        for (const CString& piece : pieces) {
            item.m_ports.push_back(ReadCondition(piece));
        }
        item.m_strParName = store.GetString(section, kKeyParName, L"");
        item.m_nMarkedCount = store.GetInt(section, kKeyMarkedCount, 0);
        item.m_strDevID = store.GetString(section, kKeyDevice, L"");
        content.m_items.push_back(std::move(item));
    }
    return content;
}

bool WritePlanFile(const CString& strPath, int nStartPort, const std::vector<tagFileItem>& items,
                   const std::vector<CString>& deviceIds) {
    // Taken as every profile writer takes it, so that a key written by another process is not
    // lost between the read and the replace.
    CFileLock besideLock;
    besideLock.Acquire(CFileLock::BesidePath(strPath), CFileLock::Mode::Exclusive, true);
    FileStatus status;
    std::string old;
    const bool bExists = GetFileStatus(strPath, status);
    // What the profile functions could not read they never replace, and neither does a save.
    if (bExists &&
        (status.isFolder || status.size > kMaxProfileFileBytes || !ReadFileBytes(strPath, old))) {
        return false;
    }
    // The plan is written whole, so that nothing of an older plan stays behind, in the old file's
    // encoding, as the key-by-key writes would have kept it.
    const std::string bytes = PlanBytes(nStartPort, items, deviceIds, DetectTextEncoding(old));
    return (bExists && bytes == old) || WriteFileAtomic(strPath, bytes);
}
