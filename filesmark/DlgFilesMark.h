#pragma once
// CDlgFilesMark: the modal multi-file marking dialog. The operator builds a plan of document
// files, each bound to a device, a parameter set and a pattern on the device's inputs; saves
// and opens plans (".fcd"); previews the plan's documents; and starts and stops the
// I/O-triggered engine, which marks an item whenever its device's inputs show its pattern;
// switches a card between online and offline work and downloads the plan into its cards, each
// of which then marks its documents on its own trigger inputs.
//
// The host constructs it with its parent, hands it the parameter manager (SetParam) and runs
// DoModal; the dialog loads its plan and settings when it opens and writes them back when it
// exits. It answers the host's kMsgFilesMarkRefreshRow, kMsgFilesMarkMark and kMsgFilesMarkQuit
// (host/FrameMessages.h).

#include <vector>

#include "filesmark/FilesMarkPlanList.h"
#include "filesmark/FilesMarkPreview.h"
#include "filesmark/FilesMarkRun.h"
#include "filesmark/PlanCommands.h"
#include "filesmark/PlanModel.h"
#include "filesmark/PlanSettings.h"
#include "host/CustWnd.h"
#include "host/DevPar.h"
#include "host/RectF.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/ListCtrl.h"

class CBaseFrame;
class CBaseMarker;
class CBaseMarkMgr;
class CCtlLink;
class CParaMgr;
struct tagCardPar;

class CDlgFilesMark : public CDialogEx {
public:
    static constexpr UINT IDD = 113;

    explicit CDlgFilesMark(CWnd* pParent = nullptr);
    ~CDlgFilesMark() override;

    // The parameter manager whose pens colour the preview.
    void SetParam(CParaMgr* pParaMgr) { m_preview.SetParam(pParaMgr); }
    // Stores the union of the shapes' rectangles as the dialog's selection rectangle (null
    // shapes skipped); for the host, the dialog itself never calls it.
    void CalcSelectRect(const std::vector<CBaseShape*>& shapes);

    // ---- The plan and its file ----
    // Writes the plan to the plan path (nothing without one); clears the modified flag.
    // Returns 1.
    int SavePlanFile();
    // Reads the plan path and appends its items (with their aliases) to the plan; what could
    // not be read is reported by the next OpenFileMark. Returns 1.
    int LoadPlanFile();
    // Checks every item against the devices and parameter sets, loads the documents that
    // exist and hands the devices' parameter sets to the service. Every problem found is
    // shown in one message; false when there was one (the service is then not told).
    bool OpenFileMark();
    // Opens the plan's documents in the host's editor and closes the open documents that are
    // no item's. False when an item's file does not exist.
    bool OpenPlanFile();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void OnBnClickedButtonAdd();
    void OnBnClickedButtonDel();
    void OnBnClickedButtonMoveup();
    void OnBnClickedButtonMovedown();
    void OnBnClickedButtonModify();
    void OnBnClickedButtonResetCount();
    void OnBnClickedBtnOpenPlan();
    void OnBnClickedBtnSavePlan();
    void OnBnClickedBtnNewPlan();
    void OnBnClickedBtnOpenPlanfile();
    void OnBnClickedBtnSaveallfile();
    void OnBnClickedButtonMark();
    void OnBnClickedCancel();
    void OnClose();
    void OnTimer(UINT_PTR nIDEvent);
    void OnPaint();
    void OnNMClickFilePlanList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBnClickedChkMfpreview();
    void OnBnClickedCheckShowall();
    void OnBnClickedRadio1();
    void OnBnClickedRadio2();
    void OnBnClickedRadio3();
    void OnCbnSelchangeReadyOutputio();
    void OnBnClickedButtonReadyPortLevel();
    void OnBnClickedFilemarkHelp();
    void OnBnClickedButSwitchState();
    void OnBnClickedButDloadData();
    LRESULT OnCustomMessageModifListView(WPARAM wParam, LPARAM lParam);
    LRESULT OnCustom_Mark(WPARAM wParam, LPARAM lParam);
    LRESULT OnCustom_Quit(WPARAM wParam, LPARAM lParam);
    LRESULT OnMyMessageUpdateUI(WPARAM wParam, LPARAM lParam);
    LRESULT OnEngineReport(WPARAM wParam, LPARAM lParam);
    LRESULT OnEngineLockFrame(WPARAM wParam, LPARAM lParam);
    LRESULT OnEngineSettled(WPARAM wParam, LPARAM lParam);
    void OnMButtonDown(UINT nFlags, CPoint point);
    void OnMButtonUp(UINT nFlags, CPoint point);
    void OnMButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // ---- Start-up and exit ----
    void InitUI();
    void ShowSettings(const tagFilesMarkSettings& s);
    void WriteSettings();
    void EnableControl(int nID, bool bEnable);

    // ---- Plan list and items ----
    // The start input chosen in its box now (-1 none).
    int StartPort() const;
    void RemoveAllItems();
    // The first selected row when it is an item's; false otherwise.
    bool SelectedItemRow(int& nRow) const;
    void MoveSelectedItem(int nStep);
    // The prompt before a changed plan is left (SaveChangedPlanIfWanted), the path shown after.
    bool AskToSaveChangedPlan(bool bWithCancel);
    // Leaves the plan for another: its documents saved, its items gone from the list.
    void LeavePlan();
    void ShowPlanPath();
    // Loads the plan of its path and shows it: its rows, its path, the first item.
    void ShowLoadedPlan();

    // ---- Engine ----
    // The run's check of the devices; it stops the run when one has gone.
    bool EveryItemDeviceConnected();
    void StartMarking();
    void StopMark();
    tagEngineSetup EngineSetup() const;
    int CheckedModeRadio() const;
    void CheckModeRadio(int nID);

    // ---- Preview ----
    void OnLbnSelchangeListFilesname();
    void SetReadyLevelIcon();

    CBaseFrame* m_pFrame = nullptr;
    CBaseMarkMgr* m_pMarkMgr = nullptr;
    tagCardPar* m_pCardPar = nullptr;
    std::vector<tagDevPar> m_devices;

    // The plan: its file, its items, and what is known of them.
    tagPlan m_plan;
    std::vector<CString> m_parNames;

    // Control values: those the settings hold, and the show-all box.
    tagFilesMarkChoices m_choices;
    int m_nShowAll = 0;

    // The union of the host's shapes (CalcSelectRect).
    RectF m_selectRect;

    CGridListCtrlEx m_listPlan;
    CCustWnd m_wndPreview;
    // After the controls and the items they work on.
    CFilesMarkPlanList m_planList{m_listPlan, m_plan.m_items};
    CFilesMarkPreview m_preview{m_wndPreview, m_plan.m_items};
    // Last, so that the worker has ended before the items and the lists it reads go away.
    CFilesMarkRun m_run{*this, m_plan.m_items, m_planList};

    friend class CDlgFilesMarkTestApi;
};
