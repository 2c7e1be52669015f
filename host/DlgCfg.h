#pragma once
// The host's card parameter dialog: edits a copy of one card parameter set. Runs modally; on
// IDOK GetCardPar holds the edited set (the caller copies it back).
// Its template is in the host's parameter-dialog module: run it with DoModalInParamDlgModule.

#include <memory>

#include "host/CardPar.h"
#include "host/ParamDlgModule.h"
#include "platform/windows/Dialog.h"

class CDlgCfg : public CDialogEx {
public:
    static constexpr UINT IDD = 31006;

    explicit CDlgCfg(const tagCardPar& cardPar, CWnd* pParent = nullptr);
    ~CDlgCfg() override;

    const tagCardPar& GetCardPar() const { return m_cardPar; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    tagCardPar m_cardPar;
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
