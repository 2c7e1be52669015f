#pragma once
// The modal, resizable window that follows a multi-card run: one row per document a device
// marks, refreshed from the device service every 2 ms, with the elapsed time. The operator stops
// the selected devices or all of them (pausing first where a parameter set asks to continue);
// the run ends when no device is busy, and the window closes by itself when "exit when
// finished" is on. The same window follows a multi-card red light in its red-light form.

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/DlgRTSBase.h"
#include "host/FrameMessages.h"
#include "host/MarkerState.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/ListCtrl.h"

class CBaseDoc;
class CBaseFrame;
class CBaseMarkMgr;
class CCmdUI;
class CDlgMarkMulStatusTestApi;

class CDlgMarkMulStatus : public CDialogEx {
public:
    // The mark form; `owner` is the control bar (also the parent).
    explicit CDlgMarkMulStatus(CDlgRTSBase* owner);
    // The red-light form when `redLight` is true.
    CDlgMarkMulStatus(CDlgRTSBase* owner, bool redLight);

    BOOL OnInitDialog() override;
    // Neither Enter nor Esc ends the window; Enter on a focused stop button presses it.
    void OnOK() override {}
    void OnCancel() override {}
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // For the host: restart the clock and the 2 ms timer.
    void OnSetTimer();
    // For the host: rebuild every row from the device states.
    void UpdateTaskList();
    // For the host: refresh the rows (and the elapsed time with `withTime`); true when no
    // device is busy any more.
    bool UpdateMarkStatus(bool withTime);

    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerPeriodMs = 2;
    // The dialog's result however it ends.
    static constexpr int kResult = 12020;
    // The smallest size the operator may give the window, in pixels.
    static constexpr int kMinTrackWidth = 350;
    static constexpr int kMinTrackHeight = 250;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    void OnBnClickedStop();
    void OnBnClickedStopAll();
    void OnUpdateTasklistmenuStop(CCmdUI* pCmdUI);
    void OnNMRClickMarkTaskList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnClose();
    LRESULT OnCloseMeMessage(WPARAM wParam, LPARAM lParam);
    void OnBnClickedChkExitWhenFinished();
    void OnSize(UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* pInfo);
    DECLARE_MESSAGE_MAP()

private:
    friend class CDlgMarkMulStatusTestApi;

    void InitUI();
    bool WouldEndTheWindow(UINT nKey) const;
    void AppendRow(const tagDocMarkState& doc, int nState, bool bTimeFromState);
    void AppendMissingRows();
    bool HaveUnfinishedTask();
    bool AllFinished();
    // Texts the refresh writes into every row every 2 ms, made without the general formatter.
    struct ShortText {
        wchar_t text[24];
    };
    static ShortText NumberText(int n);
    static ShortText TimeText(uint32_t dwEnd, uint32_t dwStart);
    const CString& GetStatusString(int nState) const;
    static CString GetFormatedTime(uint32_t dwEnd, uint32_t dwStart);
    ShortText RowTime(const tagDocMarkState& doc) const;
    void UpdateListItemData(const tagMarkerState& state);
    void MarkRowsOfLostDevices();
    void StopTimming();
    void SendMainCardFinishSignal();
    void RefreshMarkState();
    int GetDocIdByName(const CString& strPath);
    int GetCardParIndexOfDevID(const CString& strDevID);
    bool IsBusyText(const CString& strText) const;
    void ShowElapsedTime();
    void ShowStatusLine();

    // The 2 ms refresh must not walk every open document for every row: the documents' IDs are
    // read again only when the open documents changed, and the rows are found by their device
    // and document ID (columns 1 and 0, which never change once a row exists). Keys are
    // case-folded.
    struct OpenDoc {
        CBaseDoc* pDoc;
        int nDocId;
        CString strPath;
    };
    using DeviceRows = std::vector<std::pair<int, int>>;  // (document ID, row), in row order
    void RefreshDocIds();
    void IndexRow(int nRow, const CString& strDevID, int nDocId);
    const DeviceRows* RowsOfDevice(const CString& strDevID) const;
    std::vector<OpenDoc> m_openDocs;
    DWORD m_dwDocPathsRead = 0;                            // tick of the last reading of the paths
    std::unordered_map<std::wstring, int> m_docIdsByPath;  // exact paths
    std::unordered_map<std::wstring, int> m_docIdsByFolded;  // case-folded paths
    std::unordered_map<std::wstring, DeviceRows> m_rowsByDevice;
    std::vector<std::wstring> m_rowDevices;  // the case-folded device of each row

    CDlgRTSBase* m_pOwner;
    CBaseFrame* m_pMainFrame;
    CBaseMarkMgr* m_pMarkMgr = nullptr;
    bool m_bRedLight;
    std::vector<tagMarkerState> m_states;
    std::map<int, CString> m_statusTexts;
    CString m_strStatusLine = L"Marking...";
    CString m_strEmptyText;
    CString m_strExitCaption;
    bool m_bPausedByStopAll = false;
    CGridListCtrlEx m_list;
};
