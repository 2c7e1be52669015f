#pragma once
// The multi-file marking settings of section "MUTIL_FILE_MARK" in "config\DlgPar.cfg", read
// when the dialog opens and written when it exits, and the two trigger settings that are one
// pair for the whole process: every multi-file dialog and item dialog shows and edits the same
// "PULSE_PATTERN" and "TIME_INTERVAL".

#include "platform/text/CString.h"

class CIniFile;

struct tagFilesMarkSettings {
    // "MUTIL_FILE_WORK_MODE": 1 run in turn, 2 run all, anything else run the first.
    static constexpr int kWorkModeInTurn = 1;
    static constexpr int kWorkModeAll = 2;
    static constexpr int kWorkModeFirst = 3;

    CString m_strPlanFileName;         // "PLANFILENAME": the plan at the last exit
    int m_nWorkMode = kWorkModeFirst;  // "MUTIL_FILE_WORK_MODE"
    int m_nPreview = 0;                // "PREVIEW"
    int m_nMarkSave = 0;               // "MARKSAVE", kept for the hidden check box
    int m_nExitSave = 1;               // "EXITSAVE"
    int m_nStartPort = 0;              // "IOPORT": -1 none, 0..7
    int m_nReadyPort = -1;             // "READYIOPORT": -1 none, 0..7
    int m_nReadyLevel = 0;             // "READYIOPORTLEVEL": 0 low, 1 high
    int m_nPulsePattern = 1;           // "PULSE_PATTERN": 1 pulse mode, else level mode
    int m_nTimeInterval = 50;          // "TIME_INTERVAL": ms between triggers in pulse mode

    // The section's values, the defaults for those missing.
    static tagFilesMarkSettings Read(CIniFile& store);
    // Writes every value in the order the dialog's exit writes them; the caller saves.
    void Write(CIniFile& store) const;
};

// The dialog's control values that the settings hold, the ports as the boxes' entries
// (0 none, n port n - 1). The same-port mode is the dialog's radio buttons.
struct tagFilesMarkChoices {
    int m_nStartPortIndex = 0;
    int m_nReadyPort = 0;
    int m_nReadyLevel = 0;
    int m_nPreview = 0;
    int m_nExitSave = 1;
    int m_nMarkSave = 0;

    // The values the settings give; a ready port outside the box's entries reads none.
    static tagFilesMarkChoices Of(const tagFilesMarkSettings& s);
    // The settings of these values, the plan and the process-wide trigger settings; the work
    // mode is left to the caller.
    tagFilesMarkSettings Settings(const CString& strPlanPath) const;
};

// The same-port radio buttons of the dialog (res/DlgFilesMark.h) as the settings and the engine
// name their modes: the button of a stored work mode, the stored work mode of a button and the
// engine's mode (CFilesMarkEngine::kMode...) of a button.
int WorkModeRadio(int nWorkMode);
int WorkModeOfRadio(int nRadioId);
int EngineModeOfRadio(int nRadioId);

// The settings of the settings file, the defaults for those missing.
tagFilesMarkSettings LoadFilesMarkSettings();
// Writes the settings into the settings file and saves it.
void SaveFilesMarkSettings(const tagFilesMarkSettings& settings);

// The process-wide trigger settings. Thread-safe.
int GetPulsePattern();
int GetTimeInterval();
void SetTriggerSettings(int nPulsePattern, int nTimeInterval);
