#include "sim/frame/SimStation.h"

#include <cstdlib>
#include <cwchar>

#include "core/IniFile.h"
#include "core/IniRegistry.h"
#include "host/BaseMarkMgr.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/App.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/dialogs/SimDlgTemplates.h"
#include "sim/frame/SimConfig.h"
#include "sim/frame/SimPassword.h"

namespace sim {
namespace {

constexpr const wchar_t* kPlaceholder = L"$STATION$";
constexpr const wchar_t* kMainConfig = L"config\\QorCAD.cfg";

// The folder's logical name ending in "\".
CString LogicalFolder(const CString& folder) {
    CString logical = ToLogicalPath(ToNativePath(folder.StdString()));
    if (logical.IsEmpty() || !IsPathSeparator(logical[logical.GetLength() - 1]))
        logical += L"\\";
    return logical;
}

bool HasPlaceholders(const CString& name) {
    const CString ext = PathExtension(name);
    return ext.CompareNoCase(L".cfg") == 0 || ext.CompareNoCase(L".fcd") == 0 ||
           ext.CompareNoCase(L".mfa") == 0;
}

bool CopyTree(const CString& from, const CString& to, const CString& station, std::wstring& error) {
    if (!CreateFolders(to)) {
        error = L"cannot create " + to.StdString();
        return false;
    }
    for (const FolderEntry& entry : ListFolder(from)) {
        const CString source = PathAppend(from, entry.name);
        const CString target = PathAppend(to, entry.name);
        if (entry.isFolder) {
            if (!CopyTree(source, target, station, error))
                return false;
            continue;
        }
        std::string bytes;
        if (!ReadFileBytes(source, bytes)) {
            error = L"cannot read " + source.StdString();
            return false;
        }
        if (HasPlaceholders(entry.name)) {
            CString text(AnsiToWide(bytes));
            text.Replace(kPlaceholder, station);
            bytes = WideToAnsi(text.StdString());
        }
        if (!WriteFileAtomic(target, bytes)) {
            error = L"cannot write " + target.StdString();
            return false;
        }
    }
    return true;
}

// Icons of the host application that the library's windows show: the ready-output level of
// multi-file marking, low (102) and high (108).
void AddApplicationIcons() {
    constexpr int kSize = 16;
    const struct {
        unsigned id;
        const wchar_t* name;
        uint32_t argb;
    } icons[] = {{102, L"ready level low", 0xFF606060}, {108, L"ready level high", 0xFF20A020}};
    for (const auto& icon : icons) {
        markui::IconResource resource;
        resource.id = icon.id;
        resource.name = icon.name;
        resource.width = kSize;
        resource.height = kSize;
        resource.pixels.assign(kSize * kSize, icon.argb);
        markui::ApplicationModule().AddIcon(std::move(resource));
    }
}

}  // namespace

std::vector<SimCardConfig> SimStationConfig::DefaultCards() {
    SimCardConfig first;
    first.m_strDevID = L"SIM-CARD-1";
    first.m_nCardType = 8;
    first.m_strAlias = L"Left head";
    first.m_strParName = L"Default";
    SimCardConfig second;
    second.m_strDevID = L"SIM-CARD-2";
    second.m_nCardType = 6;
    second.m_strAlias = L"Right head";
    second.m_strParName = L"Fiber20W";
    return {first, second};
}

CSimStation::CSimStation(SimStationConfig config) : m_config(std::move(config)) {}

CSimStation::~CSimStation() {
    Stop();
}

bool CSimStation::CreateFromSample(const CString& sampleFolder, const CString& folder,
                                   std::wstring& error) {
    if (!FolderExists(sampleFolder)) {
        error = L"no sample station folder at " + sampleFolder.StdString();
        return false;
    }
    // The station is made beside its final place and moved there whole: a start that is
    // killed half-way leaves only the temporary folder, which the next start removes, never a
    // half-made station that later starts would take for a complete one.
    CString target = folder;
    while (target.GetLength() > 1 && IsPathSeparator(target[target.GetLength() - 1]))
        target = target.Left(target.GetLength() - 1);
    const CString partial = target + L".partial";
    if (PathExists(partial))
        RemoveFolderTree(partial);
    if (!CopyTree(sampleFolder, partial, LogicalFolder(folder), error)) {
        RemoveFolderTree(partial);
        return false;
    }
    // An empty folder made by hand is replaced; one with content is left alone.
    if (FolderExists(target))
        RemoveFolder(target);
    if (!RenamePath(partial, target)) {
        RemoveFolderTree(partial);
        error = L"cannot move the new station into " + target.StdString();
        if (FolderExists(target))
            error += L": the folder exists, is not empty and holds no config\\QorCAD.cfg";
        return false;
    }
    return true;
}

CString CSimStation::FindSampleFolder() {
    if (const char* env = std::getenv("MARKUI_SAMPLE_DIR"); env && *env) {
        return ToLogicalPath(env);
    }
    CString candidate = L"sim\\sample";
    for (int up = 0; up < 6; ++up) {
        if (FolderExists(candidate))
            return candidate;
        candidate = L"..\\" + candidate.StdString();
    }
    return CString();
}

bool CSimStation::Start(std::wstring& error) {
    if (m_bStarted)
        return true;
    m_warnings.clear();
    const CString folder = LogicalFolder(m_config.m_strFolder);
    if (!FileExists(PathAppend(folder, kMainConfig))) {
        error = L"the station folder " + folder.StdString() + L" has no " + kMainConfig;
        return false;
    }
    SetModuleFolder(folder);
    CFileUtil::SetImpl(&m_docFiles);
    AddApplicationIcons();

    m_markMgr = std::make_unique<CSimMarkMgr>();
    m_frame = std::make_unique<CSimFrame>(m_markMgr.get());
    const int replaced =
        LoadParaMgr(*CBaseMarkMgr::InstanceOfIni(kMainConfig, 0, 0), *m_frame->GetParaMgr());
    if (replaced > 0) {
        m_warnings.push_back(std::to_wstring(replaced) + L" unusable values in " + kMainConfig +
                             L" were replaced by their defaults");
    }
    m_markMgr->SetParaMgr(m_frame->GetParaMgr());
    m_markMgr->SetTimeScale(m_config.m_dTimeScale);
    for (const SimCardConfig& card : m_config.m_cards) {
        if (!m_markMgr->AddCard(card)) {
            error = L"cannot add the card " + card.m_strDevID.StdString();
            m_frame.reset();
            m_markMgr.reset();
            CFileUtil::SetImpl(nullptr);
            return false;
        }
    }

    CString language = m_config.m_strLanguage;
    if (language.IsEmpty())
        language = m_frame->GetSysPar().nLangType == 2 ? L"en" : L"zh";
    if (!m_lang.LoadLanguage(language))
        m_warnings.push_back(m_lang.LastError());
    CLang::SetInstance(&m_lang);

    for (const CString& doc : m_config.m_docs) {
        if (!m_frame->OpenBaseDoc(PathAppend(folder, doc), 1)) {
            m_warnings.push_back(m_frame->LastError());
        }
    }
    std::vector<CBaseDoc*> docs;
    m_frame->GetAllBaseDocs(docs);
    if (!docs.empty())
        m_frame->SetActiveBaseDoc(docs.front());
    // "Associate the first device automatically": documents nobody marks go to the first card.
    if (m_frame->GetSysPar().nAutoAss != 0) {
        for (CBaseDoc* doc : docs) {
            if (m_markMgr->GetDevIdxByDocName(doc->GetPathName()) < 0) {
                m_markMgr->AssocDocToFirstDev(doc->GetPathName());
            }
        }
    }
    const std::vector<tagDevPar> devices = m_markMgr->GetAllDevices(1, 0);
    if (!devices.empty())
        m_frame->SetCurDevID(devices.front().m_strDevID);
    if (m_config.m_bFrameWindow)
        m_frame->CreateFrameWindow();
    CBaseFrame::SetMainFrame(m_frame.get());
    markui::AttachModule(&ParamDlgModule());
    m_bStarted = true;
    return true;
}

void CSimStation::Stop() {
    if (!m_bStarted)
        return;
    m_bStarted = false;
    CBaseFrame::SetMainFrame(nullptr);
    markui::DetachModule(&ParamDlgModule());
    CLang::SetInstance(nullptr);
    // The service's threads stop before the documents and parameter sets they read go away.
    m_markMgr.reset();
    m_frame.reset();
    IniRegistry::Clear();
    CFileUtil::SetImpl(nullptr);
}

markui::ResourceModule* CSimStation::GetParamDlgModule() {
    return &ParamDlgModule();
}

bool CSimStation::SetLanguage(const CString& strCode) {
    return m_lang.LoadLanguage(strCode);
}

bool CSimStation::SetConfigPassword(const std::wstring& password) {
    if (!m_frame)
        return false;
    const std::wstring entry = password.empty() ? std::wstring() : HashPassword(password);
    if (!password.empty() && entry.empty())
        return false;
    tagSysPar& sysPar = m_frame->GetSysPar();
    std::wmemset(sysPar.szEntry, 0, std::size(sysPar.szEntry));
    std::wcsncpy(sysPar.szEntry, entry.c_str(), std::size(sysPar.szEntry) - 1);
    CIniFile* ini = CBaseMarkMgr::InstanceOfIni(kMainConfig, 0, 0);
    ini->SetString(L"SYSPAR", L"ENTRY", entry.c_str());
    return ini->Save();
}

}  // namespace sim
