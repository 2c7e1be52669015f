// "Set as default" in the pen editor, as the operator presses it: the panel docked in a station's
// frame, the button clicked through the input door, the question answered yes, until the
// editor's thread has stored the pen as entry 000 and reloaded the list. The station's main
// configuration is the shared store of its folder; the button's writes reach the file as that
// store writes them (goal: under 20 ms a press).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "core/IniFile.h"
#include "host/BaseMarkMgr.h"
#include "host/Lang.h"
#include "pens/DlgMarkMgr.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/Input.h"
#include "res/DlgMarkMgr.h"
#include "res/DlgMarkMgrChild.h"
#include "sim/documents/SimDoc.h"
#include "sim/frame/SimFrame.h"
#include "sim/frame/SimStation.h"

namespace {

// Runs the UI thread's queue until the input was taken and everything queued behind it ran.
bool Deliver(const markui::InputResult& input) {
    MSG none;
    PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
    auto done = std::make_shared<bool>(false);
    platform::PostThreadTask(GetCurrentThreadId(), [done] { *done = true; });
    return markui::WaitFor([done] { return *done; }, 5000) && input->Delivered();
}

void BM_SetAsDefaultButton(benchmark::State& state) {
    const CString folder =
        ToLogicalPath("/tmp/markui-bench-setdefault-" + std::to_string(getpid()));
    RemoveFolderTree(folder);
    std::wstring error;
    if (!sim::CSimStation::CreateFromSample(CString(MARKUI_SOURCE_DIR "/sim/sample"), folder,
                                            error)) {
        state.SkipWithError("cannot make the station folder");
        return;
    }
    {
        sim::SimStationConfig config;
        config.m_strFolder = folder;
        config.m_strLanguage = L"en";
        sim::CSimStation station(std::move(config));
        if (!station.Start(error)) {
            state.SkipWithError("the station does not start");
            RemoveFolderTree(folder);
            return;
        }
        sim::CSimFrame& frame = station.GetFrame();
        auto panel = std::make_unique<CDlgMarkMgr>(&frame);
        panel->Create(IDD_DLG_MARK_MGR, &frame);
        frame.SetMarkMgrPanel(panel.get());
        markui::PumpMessages();
        platform::ScriptedOperator answers(
            [&state](const std::string& why) { state.SkipWithError(why.c_str()); });
        answers.SetKeyLookup(
            [](const std::wstring& key) { return CLang::Instance()->GetString(key).StdString(); });
        const markui::WindowRef editor = markui::WindowRef::Class("CDlgMarkMgrChild");
        tagPenPar& pen = frame.GetActiveBaseDoc()->GetPenList().at(0);
        int generation = 0;
        for (auto _ : state) {
            pen.m_nPower = 10 + ++generation % 80;  // a different pen each press
            answers.ExpectMessageBox(L"IDC_PARAMSLIBRARY_MESSAGE_APPLY_DEFAULT", IDYES);
            if (!Deliver(markui::input::Click(editor, IDC_BUTTON_SET_DEFAULT))) {
                state.SkipWithError("the button did not take the click");
                break;
            }
        }
        CIniFile* store = CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0);
        state.counters["stored_power"] = store->GetInt(L"PENPAR", L"LSRPWR_000", -1);
        state.counters["direct_store"] = store->IsLoaded() ? 0 : 1;
        frame.SetMarkMgrPanel(nullptr);
        panel->DestroyWindow();
        markui::PumpMessages();
    }
    RemoveFolderTree(folder);
}
BENCHMARK(BM_SetAsDefaultButton)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
