// Dialog templates of the simulated host's parameter dialogs (the host's resources, not the
// library's): the password entry, card parameters, pen parameters, column choice, parameter
// library, spot demonstration and the parameter-set manager.
#pragma once

#include "platform/windows/Resources.h"

namespace sim {

// Adds every template (ids: the dialogs' IDD, host/Dlg*.h) to the module (the parameter-dialog
// library's module).
void AddHostDialogTemplates(markui::ResourceModule& module);

// The simulated parameter-dialog library's module ("KelParamDlg") with every template: what
// GetParamDlgModule (host/ParamDlgModule.h) names. A station keeps it in the resource chain
// while it runs.
markui::ResourceModule& ParamDlgModule();

}  // namespace sim
