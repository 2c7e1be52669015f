#pragma once
// The resource module of the host's parameter-dialog library: the templates of CDlgPenPar,
// CDlgSelectCol, CDlgParamsLibrary, CDlgDisplayPt, CDlgParaMgr, CDlgCfg and CDlgPwdEntry. A
// window of the library runs each of those dialogs with that module as the current resource
// module and restores the previous one afterwards (DoModalInParamDlgModule).

#include "platform/windows/Dialog.h"
#include "platform/windows/Resources.h"

// The host's parameter-dialog module; null when the host names none (the current module then
// stays as it is).
HINSTANCE GetParamDlgModule();

// While it lives, the host's parameter-dialog module is the current resource module; the
// previous one comes back however the scope is left.
class CParamDlgModuleScope {
public:
    CParamDlgModuleScope()
        : m_scope(GetParamDlgModule() ? GetParamDlgModule() : AfxGetResourceHandle()) {}

private:
    markui::ScopedResourceModule m_scope;
};

// Runs a host dialog modally inside a CParamDlgModuleScope; returns what DoModal returns.
inline INT_PTR DoModalInParamDlgModule(CDialog& dialog) {
    CParamDlgModuleScope module;
    return dialog.DoModal();
}
