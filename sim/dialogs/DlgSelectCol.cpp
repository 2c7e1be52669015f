// The simulated host's column choice: two lists, the columns available and the columns shown
// (in order); Add and Remove move the selected column across. The caller's column list
// changes only when OK succeeds, and never to an empty one.
#include "host/DlgSelectCol.h"

#include <algorithm>

#include "host/Lang.h"
#include "platform/windows/ListCtrl.h"

namespace {

// These ids are the ones the template for CDlgSelectCol::IDD in SimDlgTemplates.cpp gives its
// controls. The two sets have to change together, or the lists and buttons are no longer found.
constexpr int kIdcAvailableLabel = 1000;
constexpr int kIdcAvailable = 1001;
constexpr int kIdcAdd = 1002;
constexpr int kIdcRemove = 1003;
constexpr int kIdcShownLabel = 1004;
constexpr int kIdcShown = 1005;

constexpr tagCaptionKey kCaptions[] = {{kIdcAvailableLabel, L"DLG_SELCOL_AVAILABLE"},
                                       {kIdcShownLabel, L"DLG_SELCOL_SHOWN"},
                                       {kIdcAdd, L"DLG_SELCOL_ADD"},
                                       {kIdcRemove, L"DLG_SELCOL_REMOVE"},
                                       {IDOK, L"IDOK"},
                                       {IDCANCEL, L"IDCANCEL"}};

}  // namespace

// The working state of one run of the dialog. Only shown is edited; available is derived from it
// by Refill. Row i of each list control stands for element i of the matching vector, which is what
// lets OnCommand use a selected row as an index.
struct CDlgSelectCol::Impl {
    std::vector<tagPenColumn> shown;
    std::vector<tagPenColumn> available;
    CListCtrl availableList;
    CListCtrl shownList;

    // The choices that are not shown, in the order offered.
    void Refill(const std::vector<tagPenColumn>& choices) {
        available.clear();
        for (const tagPenColumn& choice : choices) {
            // Only m_nType is compared, so a shown column whose other fields differ from the
            // offered choice still counts as shown.
            const bool isShown =
                std::any_of(shown.begin(), shown.end(),
                            [&](const tagPenColumn& c) { return c.m_nType == choice.m_nType; });
            if (!isShown)
                available.push_back(choice);
        }
        // Both controls are emptied and filled again from the vectors, which keeps rows and
        // indices in step. The selection goes with the old rows.
        availableList.DeleteAllItems();
        shownList.DeleteAllItems();
        for (size_t i = 0; i < available.size(); ++i) {
            availableList.InsertItem(static_cast<int>(i), available[i].m_strCaption);
        }
        for (size_t i = 0; i < shown.size(); ++i) {
            shownList.InsertItem(static_cast<int>(i), shown[i].m_strCaption);
        }
    }
};

BEGIN_MESSAGE_MAP(CDlgSelectCol, CDialogEx)
END_MESSAGE_MAP()

CDlgSelectCol::CDlgSelectCol(std::vector<tagPenColumn>& columns, std::vector<tagPenColumn> choices,
                             CWnd* pParent)
    : CDialogEx(IDD, pParent),
      m_columns(columns),
      m_choices(std::move(choices)),
      m_pImpl(std::make_unique<Impl>()) {
    // Add and Remove work on this copy. Cancel simply drops it, and OnOK assigns it to m_columns.
    m_pImpl->shown = columns;
}

CDlgSelectCol::~CDlgSelectCol() = default;

BOOL CDlgSelectCol::OnInitDialog() {
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_SELCOL_TITLE"));
    SetCaptions(*this, kCaptions);
    // The list objects can attach only once the base class has set up the dialog's controls, and
    // they must be attached before the columns and rows go in.
    m_pImpl->availableList.SubclassDlgItem(kIdcAvailable, this);
    m_pImpl->shownList.SubclassDlgItem(kIdcShown, this);
    m_pImpl->availableList.InsertColumn(0, lang->GetString(L"DLG_SELCOL_AVAILABLE"), LVCFMT_LEFT,
                                        170);
    m_pImpl->shownList.InsertColumn(0, lang->GetString(L"DLG_SELCOL_SHOWN"), LVCFMT_LEFT, 170);
    m_pImpl->Refill(m_choices);
    return TRUE;
}

void CDlgSelectCol::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
}

// Add (a chosen available column goes to the end, with its default width) and Remove.
BOOL CDlgSelectCol::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (id == kIdcAdd || id == kIdcRemove)) {
        Impl& impl = *m_pImpl;
        if (id == kIdcAdd) {
            // GetNextItem gives -1 when no row is selected; the range check then leaves the
            // vectors as they are.
            const int row = impl.availableList.GetNextItem(-1, LVNI_SELECTED);
            if (row >= 0 && row < static_cast<int>(impl.available.size())) {
                // With choices A, B, C and C shown, available is A, B. Adding row 1 makes shown C,
                // B, and Refill leaves only A available.
                impl.shown.push_back(impl.available[row]);
            }
        } else {
            const int row = impl.shownList.GetNextItem(-1, LVNI_SELECTED);
            if (row >= 0 && row < static_cast<int>(impl.shown.size())) {
                // Refill puts the removed column back among the available ones at its place in
                // m_choices, not at the end.
                impl.shown.erase(impl.shown.begin() + row);
            }
        }
        impl.Refill(m_choices);
        return TRUE;
    }
    return CDialogEx::OnCommand(wParam, lParam);
}

void CDlgSelectCol::OnOK() {
    // Returning without EndDialog keeps the dialog open, so the user can add a column or cancel.
    if (m_pImpl->shown.empty())
        return;
    m_columns = m_pImpl->shown;
    EndDialog(IDOK);
}
