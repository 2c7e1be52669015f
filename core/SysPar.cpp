/*
 * Copies a tagSysPar record to and from section "SYSPAR" of a configuration store, one key per
 * stored field. WriteSysPar and ReadSysPar mirror each other, so a key added, renamed or given
 * another type in one needs the same change in the other. CString and int fields go straight to
 * the store, while the fixed wchar_t arrays pass through FieldText on the way out and SetFieldText
 * on the way in. The step for the arrow keys takes no part in either direction.
 */
#include "core/SysPar.h"

#include <algorithm>
#include <cwchar>
#include <string_view>

#include "core/IniFile.h"

namespace {

constexpr const wchar_t* kSection = L"SYSPAR";

// The text of a character field up to its terminator; a field filled to the last element
// without one ends there.
template <size_t N>
CString FieldText(const wchar_t (&field)[N]) {
    // wcsnlen stops after N elements, so an array without a terminator is not read past its end.
    return CString(std::wstring_view(field, wcsnlen(field, N)));
}

template <size_t N>
void SetFieldText(wchar_t (&field)[N], const CString& text) {
    // One element is kept for the terminator: 70 characters for szEntry[64] give min(70, 63) = 63,
    // and the terminator goes to index 63.
    const size_t length = std::min(static_cast<size_t>(text.GetLength()), N - 1);
    std::copy_n(text.GetString(), length, field);
    field[length] = L'\0';
}

}  // namespace

// The key spellings are the file format: a renamed key leaves the value already stored under the
// old name unread.
void WriteSysPar(CIniFile& ini, const tagSysPar& par) {
    ini.SetString(kSection, L"ENTRY", FieldText(par.szEntry));
    ini.SetInt(kSection, L"MarkAct", par.nMarkAct);
    ini.SetInt(kSection, L"LANGTYPE", par.nLangType);
    ini.SetString(kSection, L"LANGFILELIST", par.strLangFileList);
    ini.SetString(kSection, L"LANGFILEPATH", par.strLangFilePath);
    ini.SetInt(kSection, L"UITYPE", par.nUiType);
    ini.SetString(kSection, L"DEVDOCSCHEME", par.strDevDocScheme);
    ini.SetInt(kSection, L"REDLIGHTTEST", par.nRedLightTest);
    ini.SetInt(kSection, L"RECONNMARK", par.nReconnMark);
    ini.SetInt(kSection, L"AUTOASS", par.nAutoAss);
    ini.SetInt(kSection, L"AUTOASSASNO", par.nAutoAssAsNo);
    ini.SetInt(kSection, L"MAINDEV", par.nMainDev);
    ini.SetInt(kSection, L"MAXDEVCOUNT", par.nMaxDevCount);
    ini.SetString(kSection, L"ASSOFILENAME", par.strAssoFileName);
    ini.SetString(kSection, L"PARNAMES", par.strParNames);
    ini.SetString(kSection, L"TOOLBAR", FieldText(par.szToolBar));
    ini.SetString(kSection, L"EXEATSTART", par.strExeAtStart);
    ini.SetString(kSection, L"EXEATEXIT", par.strExeAtExit);
    ini.SetInt(kSection, L"OPENNEWWHENLAUNCH", par.nOpenNewWhenLaunch);
    ini.SetInt(kSection, L"EXITWHENMARKFINISHED", par.nExitWhenMarkFinished);
    ini.SetInt(kSection, L"OUTPUTMASK", par.nOutputMask);
    ini.SetInt(kSection, L"INPUTMASK", par.nInputMask);
    ini.SetInt(kSection, L"INITCARDONLINE", par.nInitCardOnline);
    ini.SetInt(kSection, L"IDENTIFYCARD", par.nIdentifyCard);
    ini.SetInt(kSection, L"CARDTYPE", par.nCardType);
    ini.SetInt(kSection, L"CARDLINKMODE", par.nCardLinkMode);
    ini.SetInt(kSection, L"ILOGLEVEL", par.nLogLevel);
    ini.SetInt(kSection, L"ILOGLEAVEDAY", par.nLogLeaveDay);
    ini.SetInt(kSection, L"SAVEMARKEDCOUNT", par.nSaveMarkedCount);
}

void ReadSysPar(const CIniFile& ini, tagSysPar& par) {
    // The field's present value is passed as the default, so the caller must set up the record
    // first. A fresh record without "ILOGLEVEL" in the store keeps its initial 2.
    auto text = [&ini](const wchar_t* key, CString& field) {
        field = ini.GetString(kSection, key, field);
    };
    auto number = [&ini](const wchar_t* key, int& field) {
        field = ini.GetInt(kSection, key, field);
    };
    // A wchar_t array cannot bind to the text lambda's CString&, so its content makes a round
    // trip: read out as the default, then copied back within the array's size.
    SetFieldText(par.szEntry, ini.GetString(kSection, L"ENTRY", FieldText(par.szEntry)));
    number(L"MarkAct", par.nMarkAct);
    number(L"LANGTYPE", par.nLangType);
    text(L"LANGFILELIST", par.strLangFileList);
    text(L"LANGFILEPATH", par.strLangFilePath);
    number(L"UITYPE", par.nUiType);
    text(L"DEVDOCSCHEME", par.strDevDocScheme);
    number(L"REDLIGHTTEST", par.nRedLightTest);
    number(L"RECONNMARK", par.nReconnMark);
    number(L"AUTOASS", par.nAutoAss);
    number(L"AUTOASSASNO", par.nAutoAssAsNo);
    number(L"MAINDEV", par.nMainDev);
    number(L"MAXDEVCOUNT", par.nMaxDevCount);
    text(L"ASSOFILENAME", par.strAssoFileName);
    text(L"PARNAMES", par.strParNames);
    SetFieldText(par.szToolBar, ini.GetString(kSection, L"TOOLBAR", FieldText(par.szToolBar)));
    text(L"EXEATSTART", par.strExeAtStart);
    text(L"EXEATEXIT", par.strExeAtExit);
    number(L"OPENNEWWHENLAUNCH", par.nOpenNewWhenLaunch);
    number(L"EXITWHENMARKFINISHED", par.nExitWhenMarkFinished);
    number(L"OUTPUTMASK", par.nOutputMask);
    number(L"INPUTMASK", par.nInputMask);
    number(L"INITCARDONLINE", par.nInitCardOnline);
    number(L"IDENTIFYCARD", par.nIdentifyCard);
    number(L"CARDTYPE", par.nCardType);
    number(L"CARDLINKMODE", par.nCardLinkMode);
    number(L"ILOGLEVEL", par.nLogLevel);
    number(L"ILOGLEAVEDAY", par.nLogLeaveDay);
    number(L"SAVEMARKEDCOUNT", par.nSaveMarkedCount);
}
