// The password entry of the simulated host: asks for the configuration password before the
// card parameters open and checks it against the salted hash in "ENTRY" (sim/SimPassword.h).
// The typed text is never shown in the clear (a password edit), never logged, and cleared
// from the edit as soon as it has been checked.
#pragma once

#include <string>

#include "core/SysPar.h"
#include "platform/Dialog.h"

namespace sim {

class CSimDlgPwdEntry : public CDialogEx {
public:
    // The record's "ENTRY" is copied; an empty one accepts at once (DoModal gives IDOK).
    CSimDlgPwdEntry(const tagSysPar& sysPar, CWnd* pParent);

    BOOL OnInitDialog() override;
    // OK: IDOK when the password matches; otherwise "DLG_PWD_WRONG" and the dialog stays.
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::wstring m_strEntry;
};

}  // namespace sim
