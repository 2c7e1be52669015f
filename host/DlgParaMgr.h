#pragma once
// The host's parameter manager dialog: edits the named card parameter sets. Runs modally.
// Its template is in the host's parameter-dialog module: run it with DoModalInParamDlgModule.

#include <memory>

#include "host/ParamDlgModule.h"
#include "platform/windows/Dialog.h"

class CDlgParaMgr : public CDialogEx {
public:
    static constexpr UINT IDD = 31005;

    explicit CDlgParaMgr(CWnd* pParent = nullptr);
    ~CDlgParaMgr() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
