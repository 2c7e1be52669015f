// Reads arbitrary settings text as the station's main configuration: the system parameters,
// the pens, the card parameter sets and the parameter library, as the station reads them at
// start, and the pen check of every card set against the default pen. Every value the text
// holds is taken or replaced by its default, the same way on every read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/SysPar.h"
#include "fuzz/support/FuzzScratch.h"
#include "pens/PenParStore.h"
#include "platform/text/CodePage.h"
#include "sim/dialogs/SimParamLib.h"
#include "sim/frame/SimConfig.h"

using markui_fuzz::Check;

namespace {

// A name the store does not save on destruction, so no file is ever touched.
constexpr const wchar_t* kNotSaved = L"\\nonexistent\\config\\DlgPar.cfg";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = AnsiToWide(std::string(reinterpret_cast<const char*>(data), size));
    CIniFile ini(kNotSaved, true);
    ini.LoadText(text);

    CParaMgr first;
    const int replaced = sim::LoadParaMgr(ini, first);
    Check(replaced >= 0);
    CParaMgr second;
    Check(sim::LoadParaMgr(ini, second) == replaced);
    Check(first.GetCardParList().size() == second.GetCardParList().size());
    Check(static_cast<int>(first.GetPenList().size()) == sim::kPenCount);

    tagSysPar sysPar;
    ReadSysPar(ini, sysPar);
    Check(sysPar.szEntry[std::size(sysPar.szEntry) - 1] == L'\0');
    Check(sysPar.szToolBar[std::size(sysPar.szToolBar) - 1] == L'\0');

    std::vector<tagPenPar> pens;
    Check(LoadPenParList(ini, pens));
    tagPenPar defaultPen;
    LoadPenParDefault(ini, defaultPen);
    for (const tagCardPar& card : first.GetCardParList()) {
        int mask = 0;
        const bool accepted = CheckPenPar(card, defaultPen, mask);
        Check(accepted == (mask == 0));
        Check(accepted == FindPenParFaults(card, defaultPen).empty());
    }

    const std::vector<sim::tagParamLibEntry> library = sim::LoadParamLibrary(ini);
    Check(sim::LoadParamLibrary(ini).size() == library.size());
    return 0;
}
