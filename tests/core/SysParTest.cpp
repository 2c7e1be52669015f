/*
 * Checks both directions between the tagSysPar record and the SYSPAR section of a CIniFile.
 * WriteSysPar puts the record's fields into the store in memory and leaves saving to the caller,
 * while ReadSysPar copies the keys it finds into the record. Keys that do not belong to the record
 * must survive a write, and fields without a key must survive a read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core/IniFile.h"
#include "core/SysPar.h"
#include "platform/text/CodePage.h"

namespace {

using coretest::ReadBytes;
using coretest::WriteBytes;

class SysParTest : public coretest::ModuleFolderTest {};

TEST_F(SysParTest, WriterSetsEveryKeyOfTheRecordWithoutSaving) {
    const std::string before = "[FileBegin]\r\n[SYSPAR]\r\nOTHER=kept\r\n[FileEnd]\r\n";
    WriteBytes(PathOf(L"config\\QorCAD.cfg"), before);
    CIniFile ini(L"config\\QorCAD.cfg", false);
    // Fields not assigned below are expected as 0 or empty text, so a new record has to start out
    // cleared.
    tagSysPar par;
    // The writer has to stop at the end of the array by itself, since there is no zero to find.
    std::fill(std::begin(par.szEntry), std::end(par.szEntry), L'p');  // no terminator
    wcscpy(par.szToolBar, L"tools");
    par.nMarkAct = 1;
    par.nLangType = 2;
    par.strLangFileList = L"cn;en";
    par.nExitWhenMarkFinished = 1;
    par.nCardLinkMode = -3;
    par.strAssoFileName = L"scheme.mfa";
    par.nLogLevel = 3;
    par.nLogLeaveDay = 0;
    WriteSysPar(ini, par);
    // The file still has its old bytes, so the new values exist only in the store.
    EXPECT_EQ(ReadBytes(PathOf(L"config\\QorCAD.cfg")), before);

    const std::vector<std::pair<const wchar_t*, const wchar_t*>> expected = {
        {L"ENTRY", L"pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"},
        {L"MarkAct", L"1"},
        {L"LANGTYPE", L"2"},
        {L"LANGFILELIST", L"cn;en"},
        {L"LANGFILEPATH", L""},
        {L"UITYPE", L"0"},
        {L"DEVDOCSCHEME", L""},
        {L"REDLIGHTTEST", L"0"},
        {L"RECONNMARK", L"0"},
        {L"AUTOASS", L"0"},
        {L"AUTOASSASNO", L"0"},
        {L"MAINDEV", L"0"},
        {L"MAXDEVCOUNT", L"0"},
        {L"ASSOFILENAME", L"scheme.mfa"},
        {L"PARNAMES", L""},
        {L"TOOLBAR", L"tools"},
        {L"EXEATSTART", L""},
        {L"EXEATEXIT", L""},
        {L"OPENNEWWHENLAUNCH", L"0"},
        {L"EXITWHENMARKFINISHED", L"1"},
        {L"OUTPUTMASK", L"0"},
        {L"INPUTMASK", L"0"},
        {L"INITCARDONLINE", L"0"},
        {L"IDENTIFYCARD", L"0"},
        {L"CARDTYPE", L"0"},
        {L"CARDLINKMODE", L"-3"},
        {L"ILOGLEVEL", L"3"},
        {L"ILOGLEAVEDAY", L"0"},
        {L"SAVEMARKEDCOUNT", L"0"},
    };
    // The section is found under a lower-case name although the file spells it in capitals.
    const auto& entries = ini.GetSections().at(L"syspar").mapEntries;
    // The count catches a key that the writer adds but the table does not list.
    EXPECT_EQ(entries.size(), expected.size() + 1);  // and "OTHER"
    for (const auto& [key, value] : expected) {
        // The fallback text tells an absent key from one stored with an empty value, such as
        // LANGFILEPATH.
        EXPECT_EQ(ini.GetString(L"SYSPAR", key, L"<missing>"), CString(value)) << WideToUtf8(key);
    }
    EXPECT_EQ(ini.GetString(L"SYSPAR", L"OTHER", L""), CString(L"kept"));
}

TEST_F(SysParTest, ReaderFillsFieldsAndCutsTextsToTheirArrays) {
    WriteBytes(PathOf(L"config\\QorCAD.cfg"),
               "[FileBegin]\r\n[SYSPAR]\r\nENTRY=" + std::string(80, 'e') +
                   "\r\nMarkAct=1\r\nDEVDOCSCHEME=a.mfa\r\n[FileEnd]\r\n");
    const CIniFile ini(L"config\\QorCAD.cfg", false);
    tagSysPar par;
    // A value other than 0 shows whether the reader resets a field whose key is absent.
    par.nLogLevel = 3;
    ReadSysPar(ini, par);
    // Of the 80 characters 63 remain, which leaves room for the terminating zero.
    EXPECT_EQ(std::wstring(par.szEntry), std::wstring(63, L'e'));
    EXPECT_EQ(par.nMarkAct, 1);
    EXPECT_EQ(par.strDevDocScheme, CString(L"a.mfa"));
    EXPECT_EQ(par.nLogLevel, 3);  // missing key: field unchanged
}

}  // namespace
