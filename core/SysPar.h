#pragma once
// tagSysPar: the host's system parameter record, kept in section "SYSPAR" of
// "config\QorCAD.cfg", and its writer. The host fills the record and owns its meaning; the
// library changes a few fields while it runs and writes the whole record back in one operation.

#include "platform/text/CString.h"

class CIniFile;

struct tagSysPar {
    wchar_t szEntry[64] = {};       // "ENTRY": card parameter password; empty means none
    int nLangType = 0;              // "LANGTYPE": 2 gives the association dialog its English title
    CString strLangFileList;        // "LANGFILELIST"
    CString strLangFilePath;        // "LANGFILEPATH"
    int nUiType = 0;                // "UITYPE"
    int nMarkAct = 0;               // "MarkAct": 1 marks only the active document
    CString strDevDocScheme;        // "DEVDOCSCHEME"
    int nRedLightTest = 0;          // "REDLIGHTTEST": association option, red-light test
    int nReconnMark = 0;            // "RECONNMARK": association option, reconnect and go on marking
    int nAutoAss = 0;               // "AUTOASS": associate the first device automatically
    int nAutoAssAsNo = 0;           // "AUTOASSASNO": associate documents by device number
    int nMainDev = 0;               // "MAINDEV": main card enabled
    int nMaxDevCount = 0;           // "MAXDEVCOUNT"
    int nInitCardOnline = 0;        // "INITCARDONLINE"
    wchar_t szToolBar[100] = {};    // "TOOLBAR"
    CString strParNames;            // "PARNAMES"
    CString strExeAtStart;          // "EXEATSTART"
    CString strExeAtExit;           // "EXEATEXIT"
    int nOpenNewWhenLaunch = 0;     // "OPENNEWWHENLAUNCH"
    int nExitWhenMarkFinished = 0;  // "EXITWHENMARKFINISHED": close the task window when done
    int nOutputMask = 0;            // "OUTPUTMASK"
    int nInputMask = 0;             // "INPUTMASK"
    int nIdentifyCard = 0;          // "IDENTIFYCARD"
    int nCardType = 0;              // "CARDTYPE"
    int nCardLinkMode = 0;          // "CARDLINKMODE"
    CString strAssoFileName;        // "ASSOFILENAME"
    int nLogLevel = 2;              // "ILOGLEVEL": highest run-log level written
    int nLogLeaveDay = 4;           // "ILOGLEAVEDAY": run-log retention code, 0 to 4
    int nSaveMarkedCount = 0;       // "SAVEMARKEDCOUNT": the bar shows the saved marked count
    // Not stored by the library: the status windows' arrow-key step.
    float fArrowStep = 1.0f;
};

// Sets every key of the record in section "SYSPAR" of ini (the shared store of
// "config\QorCAD.cfg"): texts with SetString, numbers with SetInt. Does not save: the values
// reach the disk when the store is saved or destroyed.
void WriteSysPar(CIniFile& ini, const tagSysPar& par);

// Fills the record from section "SYSPAR" of ini; a missing key leaves its field as it was.
// Texts longer than a character field are cut to fit it.
void ReadSysPar(const CIniFile& ini, tagSysPar& par);
