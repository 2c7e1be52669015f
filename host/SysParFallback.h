#pragma once
// Stand-in for the system parameter record until the configuration layer provides it in
// core/SysPar.h; host/ParaMgr.h uses that header as soon as it exists.

#include "platform/CString.h"

struct tagSysPar {
    wchar_t ENTRY[64] = {};
    int LANGTYPE = 0;
    CString LANGFILELIST;
    CString LANGFILEPATH;
    int UITYPE = 0;
    int MarkAct = 1;
    CString DEVDOCSCHEME;
    int REDLIGHTTEST = 0;
    int RECONNMARK = 0;
    int AUTOASS = 0;
    int AUTOASSASNO = 0;
    int MAINDEV = 0;
    int MAXDEVCOUNT = 8;
    int INITCARDONLINE = 0;
    wchar_t TOOLBAR[100] = {};
    CString PARNAMES;
    CString EXEATSTART;
    CString EXEATEXIT;
    int OPENNEWWHENLAUNCH = 0;
    int EXITWHENMARKFINISHED = 0;
    int OUTPUTMASK = 0;
    int INPUTMASK = 0;
    int IDENTIFYCARD = 0;
    int CARDTYPE = 0;
    int CARDLINKMODE = 0;
    CString ASSOFILENAME;
    int ILOGLEVEL = 2;
    int ILOGLEAVEDAY = 4;
    int SAVEMARKEDCOUNT = 0;
};
