// A simulated station: the host application a test, a scenario or the station program runs
// the library against. Given a station folder (made from the sample folder sim/sample/), it
// points the module folder at it, installs the language service and the document files,
// creates the device service with the configured cards, the frame with its parameter manager
// read from "config\QorCAD.cfg", and opens the station's documents.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/windows/Resources.h"
#include "sim/device/SimCard.h"
#include "sim/documents/SimDocFile.h"
#include "sim/frame/SimFrame.h"
#include "sim/frame/SimLang.h"

class CSimMarkMgr;

namespace sim {

struct SimStationConfig {
    // The station folder (logical or native, absolute); it becomes the module folder.
    CString m_strFolder;
    std::vector<SimCardConfig> m_cards = DefaultCards();
    // Run-time scale of the device service (1.0 real time; tests use 0.01 or less).
    double m_dTimeScale = 1.0;
    // Documents opened at start, relative to the station folder; the first becomes active.
    std::vector<CString> m_docs = {L"docs\\plate.orzx", L"docs\\serial.orzx", L"docs\\logo.orz"};
    // "zh" or "en"; empty: "en" when "SYSPAR"/"LANGTYPE" is 2, otherwise "zh".
    CString m_strLanguage;
    // Creates the frame's window on the starting thread (the user-interface thread): the
    // parent for the library's docked windows, the target of kMsgSelectedDeviceChanged and
    // kMsgAssociationChanged.
    bool m_bFrameWindow = true;

    // Two cards: "SIM-CARD-1" (type 8, offline capable, parameter set "Default") and
    // "SIM-CARD-2" (type 6, parameter set "Fiber20W").
    static std::vector<SimCardConfig> DefaultCards();
};

class CSimStation {
public:
    explicit CSimStation(SimStationConfig config);
    ~CSimStation();
    CSimStation(const CSimStation&) = delete;
    CSimStation& operator=(const CSimStation&) = delete;

    // Copies the sample station folder to `folder`, replacing "$STATION$" in the
    // configuration, plan and scheme files by the folder's logical name. The copy is made in
    // "<folder>.partial" and moved into place whole, so `folder` is either missing or
    // complete. `folder` may be missing or empty. False with the reason in `error` when the
    // sample cannot be read, a file not written or `folder` holds something else.
    static bool CreateFromSample(const CString& sampleFolder, const CString& folder,
                                 std::wstring& error);
    // The sample folder: MARKUI_SAMPLE_DIR when set, else "sim/sample" below the working
    // folder or one of its parents. Empty when none is found.
    static CString FindSampleFolder();

    // Starts the station. False with the reason in `error` when the folder has no
    // configuration or a card cannot be added; documents that fail to open are reported in
    // GetStartWarnings and do not stop the start.
    bool Start(std::wstring& error);
    // Closes the documents without questions, saves the shared configuration stores and
    // uninstalls the services. Also run by the destructor.
    void Stop();
    bool IsStarted() const { return m_bStarted; }

    CSimMarkMgr& GetMarkMgr() { return *m_markMgr; }
    CSimFrame& GetFrame() { return *m_frame; }
    CSimLang& GetLang() { return m_lang; }
    CSimDocFile& GetDocFiles() { return m_docFiles; }
    const SimStationConfig& GetConfig() const { return m_config; }
    const std::vector<std::wstring>& GetStartWarnings() const { return m_warnings; }
    // The module of the host's parameter dialogs ("KelParamDlg"), in the resource chain while
    // the station runs.
    markui::ResourceModule* GetParamDlgModule();

    // Switches the operator's language ("zh" or "en"); false (built-in English texts in use)
    // when its file is missing or damaged.
    bool SetLanguage(const CString& strCode);
    // Sets the configuration password: "ENTRY" becomes its salted hash, in the record and in
    // the shared store of "config\QorCAD.cfg"; an empty password removes it.
    bool SetConfigPassword(const std::wstring& password);

private:
    SimStationConfig m_config;
    CSimLang m_lang;
    CSimDocFile m_docFiles;
    std::unique_ptr<CSimMarkMgr> m_markMgr;
    std::unique_ptr<CSimFrame> m_frame;
    std::vector<std::wstring> m_warnings;
    bool m_bStarted = false;
};

}  // namespace sim
