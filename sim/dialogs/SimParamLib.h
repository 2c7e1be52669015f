// The parameter library of the simulated host ("config\ParamLib.cfg", docs/sim-app.md): named
// pen records the pen editor can pick from.
#pragma once

#include <vector>

#include "host/PenPar.h"

class CIniFile;

namespace sim {

struct tagParamLibEntry {
    CString m_strName;
    tagPenPar m_pen;
};

// The entries of the library in file order; entries with an empty name are skipped, and a
// missing or empty file gives none.
std::vector<tagParamLibEntry> LoadParamLibrary(const CIniFile& ini);

}  // namespace sim
