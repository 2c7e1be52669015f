/*
 * Plays the operator at the host's modal dialogs and checks what each one leaves behind. DoModal
 * returns only when the dialog has ended, so typing, clicks and expected message boxes are queued
 * first, in the order they are to happen, and DoModal is called last. Queued input names its
 * target by dialog template and control id, not by the dialog object, so it can be set up before
 * the dialog runs. Afterwards the results are read from the dialog's getters, from the records it
 * was given or from the configuration file.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "core/IniFile.h"
#include "host/BaseMarkMgr.h"
#include "host/DlgCfg.h"
#include "host/DlgDisplayPt.h"
#include "host/DlgParaMgr.h"
#include "host/DlgParamsLibrary.h"
#include "host/DlgPenPar.h"
#include "host/DlgPwdEntry.h"
#include "host/DlgSelectCol.h"
#include "host/Lang.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Input.h"
#include "sim/frame/SimPassword.h"
#include "tests/support/SimTestStation.h"

namespace {

using markui::WindowRef;
namespace input = markui::input;

class HostDialogs : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test goes on without a started
    // station. The lookup resolves keys through CLang, which lets a test expect a message box by
    // its key, such as DLG_PWD_WRONG, instead of by its wording.
    void SetUp() override {
        ASSERT_TRUE(m_station.Started());
        m_op.SetKeyLookup([](const std::wstring& key) {
            return CLang::Instance()->GetString(key.c_str()).StdString();
        });
    }
    // Members are built top down and destroyed bottom up: the station exists before the operator
    // and the stall report, and outlives both.
    sim::CSimTestStation m_station;
    platform::ScriptedOperator m_op{platform::GTestFailure()};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
};

// The OK on 1234 must leave the dialog open: the same DoModal call goes on to take 4711 and only
// then returns IDOK.
TEST_F(HostDialogs, PasswordEntryAcceptsOnlyTheConfiguredPassword) {
    ASSERT_TRUE(m_station->SetConfigPassword(L"4711"));
    CDlgPwdEntry dlg(&m_station->GetFrame().GetSysPar());
    const WindowRef ref = WindowRef::Template(CDlgPwdEntry::IDD);
    input::EnterText(ref, 1001, L"1234");
    input::Click(ref, IDOK);
    m_op.ExpectMessageBox(L"DLG_PWD_WRONG", IDOK);
    input::EnterText(ref, 1001, L"4711");
    auto ok = input::Click(ref, IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The return value alone does not tell which input ended the dialog, so the last click is
    // asked whether it arrived.
    EXPECT_TRUE(ok->Delivered()) << ok->Reason();
    // The typed text is neither left in the window nor anywhere in what the operator saw.
    for (const auto& entry : m_op.Transcript())
        EXPECT_EQ(entry.text.find(L"4711"), std::wstring::npos);
}

// A configuration from before hashing keeps "ENTRY" in the clear: the right password logs in
// once and leaves the hash in its place, in the record and in the file.
TEST_F(HostDialogs, PasswordEntryAcceptsAClearEntryOnceAndStoresItsHash) {
    // The clear text goes into both places that the login has to rewrite: the record handed to the
    // dialog and the saved file.
    tagSysPar& sysPar = m_station->GetFrame().GetSysPar();
    std::wcscpy(sysPar.szEntry, L"4711");
    CIniFile* ini = CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0);
    ini->SetString(L"SYSPAR", L"ENTRY", L"4711");
    ASSERT_TRUE(ini->Save());
    CDlgPwdEntry dlg(&sysPar);
    const WindowRef ref = WindowRef::Template(CDlgPwdEntry::IDD);
    // 471 is just the beginning of 4711 and must be refused, so a clear entry has to match in
    // full.
    input::EnterText(ref, 1001, L"471");
    input::Click(ref, IDOK);
    m_op.ExpectMessageBox(L"DLG_PWD_WRONG", IDOK);
    input::EnterText(ref, 1001, L"4711");
    input::Click(ref, IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);

    EXPECT_TRUE(sim::IsHashedEntry(sysPar.szEntry));
    EXPECT_TRUE(sim::VerifyPassword(sysPar.szEntry, L"4711"));
    // The bytes are read from disk and not through ini, so a hash that was set but not saved would
    // fail here.
    std::string file;
    ASSERT_TRUE(ReadFileBytes(PathAppend(m_station.Folder(), L"config\\QorCAD.cfg"), file));
    EXPECT_EQ(file.find("4711"), std::string::npos);
    EXPECT_NE(file.find("ENTRY=$A2$"), std::string::npos);
}

TEST_F(HostDialogs, PasswordEntryCancelsAndWithoutPasswordAcceptsAtOnce) {
    ASSERT_TRUE(m_station->SetConfigPassword(L"4711"));
    {
        CDlgPwdEntry dlg(&m_station->GetFrame().GetSysPar());
        input::Click(WindowRef::Template(CDlgPwdEntry::IDD), IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    ASSERT_TRUE(m_station->SetConfigPassword(L""));
    // Nothing is queued for this dialog, neither text nor click, so DoModal has to end with IDOK
    // by itself.
    CDlgPwdEntry open(&m_station->GetFrame().GetSysPar());
    EXPECT_EQ(open.DoModal(), IDOK);
}

TEST_F(HostDialogs, CardParametersEditACopyAndRefuseCrossedLimits) {
    tagCardPar original = m_station->GetFrame().GetParaMgr()->GetCardParList()[0];
    CDlgCfg dlg(original);
    const WindowRef ref = WindowRef::Template(CDlgCfg::IDD);
    input::EnterText(ref, 1005, L"120");
    input::EnterText(ref, 1007, L"9000");  // minimum speed above the maximum (10000 -> 500)
    input::EnterText(ref, 1009, L"500");
    input::Click(ref, IDOK);
    m_op.ExpectMessageBox(L"DLG_CFG_RANGE", IDOK);
    // Only the minimum is typed again. The dialog keeps its other fields after the refusal, so the
    // 120 and 500 of the first round are what the second OK takes over.
    input::EnterText(ref, 1007, L"5");
    input::SetCheck(ref, 1020, 1);
    input::Click(ref, IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(dlg.GetCardPar().m_dFieldSize, 120.0);
    EXPECT_EQ(dlg.GetCardPar().m_fMinSpeed, 5.0f);
    EXPECT_EQ(dlg.GetCardPar().m_fMaxSpeed, 500.0f);
    EXPECT_EQ(dlg.GetCardPar().m_nConfirmBeforeMark, 1);
    EXPECT_DOUBLE_EQ(original.m_dFieldSize, 100.0);  // a copy was edited
}

TEST_F(HostDialogs, PenParametersChangeTheRecordOnlyOnOk) {
    tagPenPar pen;
    pen.m_strName = L"Old";
    // The table is indexed by pen number. Both dialogs below are opened for pen 3, so entry 3 is
    // the one checked at the end.
    std::vector<uint8_t> table(256, 0);
    {
        CDlgPenPar dlg(pen, 3, table, false);
        input::EnterText(WindowRef::Template(CDlgPenPar::IDD), 1001, L"Edited");
        input::Click(WindowRef::Template(CDlgPenPar::IDD), IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(pen.m_strName, CString(L"Old"));
    }
    CDlgPenPar dlg(pen, 3, table, false);
    const WindowRef ref = WindowRef::Template(CDlgPenPar::IDD);
    input::EnterText(ref, 1001, L"Edited");
    input::EnterText(ref, 1006, L"250.5");
    input::EnterText(ref, 1008, L"101");  // power outside 0..100: the range message
    input::Click(ref, IDOK);
    m_op.ExpectMessageBox(L"100", IDOK);
    // Name and speed stay as typed when 101 is refused, so correcting the power is enough for the
    // second OK.
    input::EnterText(ref, 1008, L"80");
    input::SetCheck(ref, 1002, 0);
    input::Click(ref, IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(pen.m_strName, CString(L"Edited"));
    EXPECT_EQ(pen.m_fSpeed, 250.5f);
    EXPECT_EQ(pen.m_nPower, 80);
    EXPECT_EQ(pen.m_nSwitch, 0);
    EXPECT_EQ(table[3], 1);  // the frame's table marks the edited pen
}

TEST_F(HostDialogs, ParameterLibraryOffersThePensOfItsFile) {
    CDlgParamsLibrary dlg;
    tagPenPar current;
    current.m_strName = L"Aluminium black";
    dlg.SetCurParam(current);
    // Row 0 is clicked although the current pen is "Aluminium black": the values below must come
    // from the chosen row, not from SetCurParam.
    input::ListClick(WindowRef::Template(CDlgParamsLibrary::IDD), 1001, 0, 0);
    input::Click(WindowRef::Template(CDlgParamsLibrary::IDD), IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    tagPenPar chosen;
    ASSERT_TRUE(dlg.GetCurSelPenParam(chosen));
    EXPECT_EQ(chosen.m_strName, CString(L"Steel engrave"));
    EXPECT_EQ(chosen.m_fSpeed, 300.0f);
    EXPECT_EQ(chosen.m_nMachineCount, 3);
}

TEST_F(HostDialogs, SpotDemonstrationReturnsSpeedAndFrequency) {
    CDlgDisplayPt dlg;
    // The starting values differ from the typed ones, so getters that still returned 1000 and
    // 30000 would fail.
    dlg.SetValue(1000, 30000);
    const WindowRef ref = WindowRef::Template(CDlgDisplayPt::IDD);
    input::EnterText(ref, 1001, L"2000");
    input::EnterText(ref, 1003, L"40000");
    input::Click(ref, IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(dlg.GetSpeed(), 2000.0);
    EXPECT_EQ(dlg.GetFrequency(), 40000u);
}

TEST_F(HostDialogs, ColumnChoiceEditsTheListInPlaceOnlyOnOk) {
    // The width follows from the type: type 3 gets 40 + 3 = 43, the value expected of the added
    // column.
    auto column = [](int type) {
        return tagPenColumn{type, 40 + type, CString(std::to_wstring(type))};
    };
    std::vector<tagPenColumn> columns = {column(0), column(1), column(2)};
    std::vector<tagPenColumn> choices;
    for (int type : {0, 1, 2, 3, 5})
        choices.push_back(column(type));
    CDlgSelectCol dlg(columns, choices);
    const WindowRef ref = WindowRef::Template(CDlgSelectCol::IDD);
    // The removal has to come first. It puts type 1 back among the available columns, which makes
    // row 1 there type 3; without it that list would be 3 5 and row 1 would be type 5.
    input::ListClick(ref, 1005, 1, 0);  // shown: 0 1 2 -> remove 1
    input::Click(ref, 1003);
    input::ListClick(ref, 1001, 1, 0);  // available: 1 3 5 -> add 3
    input::Click(ref, 1002);
    input::Click(ref, IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].m_nType, 0);
    EXPECT_EQ(columns[1].m_nType, 2);
    EXPECT_EQ(columns[2].m_nType, 3);
    EXPECT_EQ(columns[2].m_nWidth, 43);  // a new column comes with its default width
}

TEST_F(HostDialogs, ParameterSetManagerEditsASetAndStoresIt) {
    CDlgParaMgr dlg;
    // Edit opens a second dialog while the manager's DoModal is still running. Its input is
    // therefore queued here too, under the template of CDlgCfg, and ahead of the manager's own OK.
    const WindowRef manager = WindowRef::Template(CDlgParaMgr::IDD);
    input::ListClick(manager, 1001, 1, 0);  // "Fiber20W"
    input::Click(manager, 1002);            // Edit...
    input::EnterText(WindowRef::Template(CDlgCfg::IDD), 1005, L"130");
    input::Click(WindowRef::Template(CDlgCfg::IDD), IDOK);
    input::Click(manager, IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The edit must reach both the list in memory and the ini section named after the set. With
    // the default of 0, a missing FIELDSIZE fails the comparison with 130.
    EXPECT_DOUBLE_EQ(m_station->GetFrame().GetParaMgr()->GetCardParList()[1].m_dFieldSize, 130.0);
    CIniFile* ini = CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0);
    EXPECT_FLOAT_EQ(ini->GetFloat(L"Fiber20W", L"FIELDSIZE", 0), 130.0f);
}

}  // namespace
