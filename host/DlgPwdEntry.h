#pragma once
// The host's password entry: asks for the configuration password and checks it against the
// system parameters. Runs modally; IDOK only for the right password. The password is never
// shown, logged or kept in the clear.

#include <memory>

#include "core/SysPar.h"
#include "platform/windows/Dialog.h"

class CDlgPwdEntry : public CDialogEx {
public:
    static constexpr UINT IDD = 31007;

    explicit CDlgPwdEntry(tagSysPar* pSysPar, CWnd* pParent = nullptr);
    ~CDlgPwdEntry() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    tagSysPar* m_pSysPar;
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
