#pragma once
// The host's full pen dialog: edits one pen record in place (every field, the advanced ones
// included). Runs modally; IDOK when the operator confirmed.
// Its template is in the host's parameter-dialog module: run it with DoModalInParamDlgModule.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/ParamDlgModule.h"
#include "host/PenPar.h"
#include "platform/windows/Dialog.h"

class CDlgPenPar : public CDialogEx {
public:
    static constexpr UINT IDD = 31001;

    // pen: edited in place on OK. byPenNo: its number. table: the frame's byte table for this
    // dialog, passed through. bDiscretePulse: the card offers discrete pulse widths only.
    CDlgPenPar(tagPenPar& pen, uint8_t byPenNo, std::vector<uint8_t>& table, bool bDiscretePulse,
               CWnd* pParent = nullptr);
    ~CDlgPenPar() override;

    tagPenPar& GetPenPar() { return m_pen; }
    uint8_t GetPenNo() const { return m_byPenNo; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    tagPenPar& m_pen;
    uint8_t m_byPenNo;
    std::vector<uint8_t>& m_table;
    bool m_bDiscretePulse;
    struct Impl;  // the host's own state
    std::unique_ptr<Impl> m_pImpl;
};
