// Dialog templates of the simulated host's parameter dialogs (the host's resources, not the
// library's): the password entry, card parameters, pen parameters, column choice, parameter
// library, spot demonstration and the parameter-set manager.
#pragma once

#include "platform/Resources.h"

namespace sim {

constexpr unsigned kIddPwdEntry = 5101;
constexpr unsigned kIddCfg = 5102;
constexpr unsigned kIddPenPar = 5103;
constexpr unsigned kIddSelectCol = 5104;
constexpr unsigned kIddParamsLibrary = 5105;
constexpr unsigned kIddDisplayPt = 5106;
constexpr unsigned kIddParaMgr = 5107;

// Adds every template to the module (the parameter-dialog library's module).
void AddHostDialogTemplates(markui::ResourceModule& module);

}  // namespace sim
