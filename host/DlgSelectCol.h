#pragma once
// The host's column dialog: chooses which pen fields the pen list shows, in which order.
// Runs modally; on IDOK the column list has been replaced.
// Its template is in the host's parameter-dialog module: run it with DoModalInParamDlgModule.

#include <memory>
#include <vector>

#include "host/ParamDlgModule.h"
#include "platform/text/CString.h"
#include "platform/windows/Dialog.h"

// One pen list column: the field type (0..26), its width in pixels and its caption.
struct tagPenColumn {
    int m_nType = 0;
    int m_nWidth = 40;
    CString m_strCaption;
};

class CDlgSelectCol : public CDialogEx {
public:
    static constexpr UINT IDD = 31002;

    // columns: the shown columns in order, edited in place on OK. choices: every column the
    // list can show, with caption and default width, in the order offered.
    CDlgSelectCol(std::vector<tagPenColumn>& columns, std::vector<tagPenColumn> choices,
                  CWnd* pParent = nullptr);
    ~CDlgSelectCol() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    std::vector<tagPenColumn>& m_columns;
    std::vector<tagPenColumn> m_choices;
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
