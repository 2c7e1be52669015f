// The simulated host's parameter-set manager: lists the card parameter sets of the main
// frame's parameter manager with their statistics; Edit opens the card parameter dialog on the
// chosen set, and an edited set is stored in the parameter manager and in the shared store of
// "config\QorCAD.cfg".
#include "host/DlgParaMgr.h"

#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/DlgCfg.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "platform/windows/ListCtrl.h"
#include "sim/frame/SimConfig.h"

namespace {

constexpr int kIdcList = 1001;
constexpr int kIdcEdit = 1002;

constexpr tagCaptionKey kCaptions[] = {
    {kIdcEdit, L"DLG_PARAMGR_EDIT"}, {IDOK, L"IDOK"}, {IDCANCEL, L"IDCANCEL"}};

}  // namespace

struct CDlgParaMgr::Impl {
    CParaMgr* paraMgr = nullptr;
    CListCtrl list;

    void Fill() {
        list.DeleteAllItems();
        if (!paraMgr)
            return;
        const auto& sets = paraMgr->GetCardParList();
        for (size_t i = 0; i < sets.size(); ++i) {
            const tagCardPar& set = sets[i];
            const int row = list.InsertItem(static_cast<int>(i), set.m_strName);
            CString text;
            text.Format(L"%d", set.m_wLaserType);
            list.SetItemText(row, 1, text);
            text.Format(L"%0.2f", set.m_dFieldSize);
            list.SetItemText(row, 2, text);
            text.Format(L"%d", set.m_nTotalParts);
            list.SetItemText(row, 3, text);
            text.Format(L"%d", set.m_nTotalMarkTime);
            list.SetItemText(row, 4, text);
        }
    }

    void Edit(CWnd* parent) {
        const int row = list.GetNextItem(-1, LVNI_SELECTED);
        if (!paraMgr || row < 0 || row >= static_cast<int>(paraMgr->GetCardParList().size())) {
            return;
        }
        CDlgCfg dlg(paraMgr->GetCardParList()[row], parent);
        if (dlg.DoModal() != IDOK)
            return;
        paraMgr->GetCardParList()[row] = dlg.GetCardPar();
        sim::SaveCardPar(*CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0),
                         dlg.GetCardPar());
        Fill();
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
};

BEGIN_MESSAGE_MAP(CDlgParaMgr, CDialogEx)
END_MESSAGE_MAP()

CDlgParaMgr::CDlgParaMgr(CWnd* pParent)
    : CDialogEx(IDD, pParent), m_pImpl(std::make_unique<Impl>()) {}

CDlgParaMgr::~CDlgParaMgr() = default;

BOOL CDlgParaMgr::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CBaseFrame* frame = CBaseFrame::GetMainFrame();
    m_pImpl->paraMgr = frame ? frame->GetParaMgr() : nullptr;
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_PARAMGR_TITLE"));
    SetCaptions(*this, kCaptions);
    CListCtrl& list = m_pImpl->list;
    list.SubclassDlgItem(kIdcList, this);
    list.InsertColumn(0, lang->GetString(L"IDS_NAME"), LVCFMT_LEFT, 90);
    list.InsertColumn(1, lang->GetString(L"DLG_CFG_LASERTYPE"), LVCFMT_LEFT, 60);
    list.InsertColumn(2, lang->GetString(L"DLG_CFG_FIELDSIZE"), LVCFMT_LEFT, 70);
    list.InsertColumn(3, lang->GetString(L"DLG_PARAMGR_PARTS"), LVCFMT_LEFT, 60);
    list.InsertColumn(4, lang->GetString(L"DLG_PARAMGR_TIME"), LVCFMT_LEFT, 80);
    m_pImpl->Fill();
    return TRUE;
}

void CDlgParaMgr::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
}

BOOL CDlgParaMgr::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kIdcEdit && HIWORD(wParam) == BN_CLICKED) {
        m_pImpl->Edit(this);
        return TRUE;
    }
    return CDialogEx::OnCommand(wParam, lParam);
}

void CDlgParaMgr::OnOK() {
    CDialogEx::OnOK();
}
