#pragma once
// The host's parameter library: offers stored pen records to choose from. Runs modally; on
// IDOK GetCurSelPenParam gives the chosen record.
// Its template is in the host's parameter-dialog module: run it with DoModalInParamDlgModule.

#include <memory>

#include "host/ParamDlgModule.h"
#include "host/PenPar.h"
#include "platform/windows/Dialog.h"

class CDlgParamsLibrary : public CDialogEx {
public:
    static constexpr UINT IDD = 31003;

    explicit CDlgParamsLibrary(CWnd* pParent = nullptr);
    ~CDlgParamsLibrary() override;

    // The pen the library starts from (the editor's current pen).
    void SetCurParam(const tagPenPar& pen) { m_curPen = pen; }
    // The chosen record into pen; false (pen unchanged) when nothing was chosen.
    bool GetCurSelPenParam(tagPenPar& pen) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    tagPenPar m_curPen;
    bool m_bHasSel = false;
    tagPenPar m_selPen;
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
