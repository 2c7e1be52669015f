// A plan or a document the dialog cannot write is never reported as saved: the operator is
// told which file, the plan stays changed, and leaving does not drop it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "core/IniFile.h"
#include "filesmark/DlgFilesMark.h"
#include "filesmark/PlanSettings.h"
#include "host/BaseMarkMgr.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/Input.h"
#include "res/DlgFilesMark.h"
#include "tests/filesmark/DlgFilesMarkTestApi.h"
#include "tests/filesmark/FilesMarkFixture.h"
#include "tests/support/SimTestStation.h"

using markui::WindowRef;
namespace input = markui::input;

namespace {

const WindowRef kDialog = WindowRef::Class("CDlgFilesMark");
constexpr const wchar_t* kSection = L"MUTIL_FILE_MARK";

std::string Native(const CString& path) {
    return ToNativePath(path.View());
}

CString FolderOf(const CString& file) {
    return file.Left(file.ReverseFind(L'\\'));
}

// What keeps a file from being written, put in place and taken away again.
struct tagWriteFault {
    const char* name;
    bool bWholeFolder;  // every file of the folder is stopped, not only this one
    std::function<void(const CString& file)> apply;
    std::function<void(const CString& file)> undo;
};

// A folder where the file was: nobody can replace it, whatever their rights.
const tagWriteFault kFolderInTheWay{"FolderInTheWay", false,
                                    [](const CString& file) {
                                        ASSERT_TRUE(RemoveFile(file));
                                        ASSERT_TRUE(CreateFolder(file));
                                    },
                                    [](const CString& file) { RemoveFolder(file); }};
const tagWriteFault kReadOnlyFile{"ReadOnlyFile", false,
                                  [](const CString& file) { chmod(Native(file).c_str(), 0444); },
                                  [](const CString& file) { chmod(Native(file).c_str(), 0644); }};
const tagWriteFault kReadOnlyFolder{
    "ReadOnlyFolder", true,
    [](const CString& file) { chmod(Native(FolderOf(file)).c_str(), 0555); },
    [](const CString& file) { chmod(Native(FolderOf(file)).c_str(), 0755); }};

// Whether the fault stops this process's saves (a process run as root may write anyway).
bool StopsSaves(const tagWriteFault& fault, const CString& folder) {
    const CString probe = folder + L"probe\\file";
    CreateFolders(FolderOf(probe));
    WriteFileAtomic(probe, "x");
    fault.apply(probe);
    const bool bRefused = !WriteFileAtomic(probe, "y");
    fault.undo(probe);
    RemoveFolderTree(FolderOf(probe));
    return bRefused;
}

class PlanFileSaveFailureTest : public ::testing::TestWithParam<const tagWriteFault*> {
protected:
    PlanFileSaveFailureTest() {
        SetTriggerSettings(1, 50);
        m_operator.SetKeyLookup([this](const std::wstring& key) {
            return std::wstring(m_station->GetLang().GetString(key.c_str()));
        });
        Settings().SetInt(kSection, L"EXITSAVE", 0);
    }
    ~PlanFileSaveFailureTest() override { SetTriggerSettings(1, 50); }

    void SetUp() override {
        if (!StopsSaves(*GetParam(), m_station.Folder())) {
            GTEST_SKIP() << "file modes do not stop this process's saves";
        }
    }

    CIniFile& Settings() { return *CBaseMarkMgr::InstanceOfIni(L"config\\DlgPar.cfg", 0, 0); }
    CString Path(const wchar_t* name) { return m_station.Folder() + name; }
    CString PlanPath() { return Settings().GetString(kSection, L"PLANFILENAME", L""); }
    std::string Bytes(const CString& path) {
        std::string bytes;
        ReadFileBytes(path, bytes);
        return bytes;
    }
    // Runs `script` inside the dialog's modal loop, after the input queued before it.
    static void WhileOpen(std::function<void()> script) {
        MSG none;
        PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
        platform::PostThreadTask(GetCurrentThreadId(), std::move(script));
    }
    static void Deliver(const markui::InputResult& input) {
        markui::PumpMessages();
        EXPECT_TRUE(input->Delivered()) << input->Reason();
    }
    INT_PTR Run(CDlgFilesMark& dialog) {
        dialog.SetParam(m_station->GetFrame().GetParaMgr());
        return dialog.DoModal();
    }
    // How many questions named the file.
    size_t MessagesNaming(const CString& file) {
        size_t count = 0;
        for (const auto& entry : m_operator.Transcript()) {
            count += entry.text.find(file.StdString()) != std::wstring::npos ? 1 : 0;
        }
        return count;
    }

    sim::CSimTestStation m_station;
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
};

TEST_P(PlanFileSaveFailureTest, APlanSaveThatFailsSaysSoAndTheChangedPlanIsKept) {
    const tagWriteFault& fault = *GetParam();
    const CString plan = PlanPath();
    // Counts to reset, so that the save has something to write.
    std::string marked = Bytes(plan);
    for (size_t at; (at = marked.find("MARKEDCOUNT=0")) != std::string::npos;) {
        marked.replace(at, 13, "MARKEDCOUNT=5");
    }
    ASSERT_TRUE(WriteFileAtomic(plan, marked));
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    input::Click(kDialog, IDC_BUTTON_RESET_COUNT);
    WhileOpen([&] {
        ASSERT_TRUE(api.IsModified());
        fault.apply(plan);
    });
    m_operator.ExpectMessageBox(plan.StdString(), IDOK);
    input::Click(kDialog, IDC_BTN_SAVE_PLAN);
    WhileOpen([&] {
        EXPECT_EQ(MessagesNaming(plan), 1u) << "the save says which file it could not write";
        EXPECT_TRUE(api.IsModified()) << "an unsaved plan is still changed";
    });
    // Leaving asks; Yes tries the save again, fails, and the dialog stays with the plan.
    m_operator.ExpectMessageBox(L"IDS_PLAN_CHANGED_SAVEORNOT", IDYES);
    m_operator.ExpectMessageBox(plan.StdString(), IDOK);
    input::Click(kDialog, IDCANCEL);
    WhileOpen([&] {
        EXPECT_EQ(MessagesNaming(plan), 2u);
        EXPECT_TRUE(api.IsModified());
        EXPECT_EQ(api.Items().size(), 2u) << "still open, the plan kept";
        fault.undo(plan);
    });
    // With the file writable again the same Yes saves it and leaves.
    m_operator.ExpectMessageBox(L"IDS_PLAN_CHANGED_SAVEORNOT", IDYES);
    input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_FALSE(api.IsModified());
    EXPECT_EQ(MessagesNaming(plan), 2u);
    const std::string saved = Bytes(plan);
    EXPECT_NE(saved.find("ITEMNUM=2\r\n"), std::string::npos);
    EXPECT_EQ(saved.find("MARKEDCOUNT=5"), std::string::npos) << "the reset counts are saved";
}

TEST_P(PlanFileSaveFailureTest, SaveAllFilesNamesADocumentItCouldNotWrite) {
    const tagWriteFault& fault = *GetParam();
    const CString plate = Path(L"docs\\plate.orzx");
    const CString serial = Path(L"docs\\serial.orzx");
    CDlgFilesMark dialog;
    CDlgFilesMarkTestApi api(dialog);
    m_operator.ExpectMessageBox(plate.StdString(), IDOK);
    // One script: Save all files is offered once a run has stopped.
    WhileOpen([&] {
        Deliver(input::Key(kDialog, VK_F2));
        ASSERT_TRUE(api.IsRunning());
        Deliver(input::Key(kDialog, VK_ESCAPE));
        ASSERT_FALSE(api.IsRunning());
        fault.apply(plate);
        Deliver(input::Click(kDialog, IDC_BTN_SAVEALLFILE));
        EXPECT_EQ(m_operator.Transcript().size(), 1u) << "one message for every failed file";
        EXPECT_EQ(MessagesNaming(plate), 1u);
        EXPECT_EQ(MessagesNaming(serial), fault.bWholeFolder ? 1u : 0u)
            << "the files that failed are named, and only they";
        fault.undo(plate);
    });
    input::Click(kDialog, IDCANCEL);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_FALSE(Bytes(serial).empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, PlanFileSaveFailureTest,
                         ::testing::Values(&kFolderInTheWay, &kReadOnlyFile, &kReadOnlyFolder),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
