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
// exits. WM_USER+300 (LPARAM: address of an int row) rewrites one row of the plan list from its
// item, WM_USER+301 presses Mark (or Stop), WM_USER+302 exits when idle; each returns 0.

#include <vector>

#include "filesmark/FilesMarkEngine.h"
#include "filesmark/PlanModel.h"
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
    static constexpr UINT kModifyListViewMessage = WM_USER + 300;
    static constexpr UINT kMarkMessage = WM_USER + 301;
    static constexpr UINT kQuitMessage = WM_USER + 302;
    static constexpr UINT_PTR kStateTimer = 1;
    static constexpr UINT kStateTimerMs = 500;
    // The preview's wheel step.
    static constexpr double kZoomStep = 1.5;

    explicit CDlgFilesMark(CWnd* pParent = nullptr);
    ~CDlgFilesMark() override;

    // The parameter manager whose pens colour the preview.
    void SetParam(CParaMgr* pParaMgr) { m_pParaMgr = pParaMgr; }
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
    void OnMButtonDown(UINT nFlags, CPoint point);
    void OnMButtonUp(UINT nFlags, CPoint point);
    void OnMButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // ---- Start-up and exit ----
    void InitUI();
    void InsertColumns();
    void ShowDeviceMode(CBaseMarker* pMarker);
    void ReadSettings();
    void WriteSettings();
    void SwitchOffBarRedLight(bool bContinuousToo);

    // ---- Plan list and items ----
    int StartPort() const { return m_nStartPortIndex - 1; }
    void AddRow(int nItem);
    void InsertRow(int nRow, int nItem);
    void SetRowCells(int nRow, const tagFileItem& item);
    void RemoveAllItems();
    void OnApply();
    int FirstSelectedRow() const;
    void AskAlias(tagFileItem& item);
    void CopyParNameToDevice(const CString& strDevID, const CString& strParName);
    bool DevIsConnect(const wchar_t* pDevID);
    void SaveAllItemDocuments();
    // The prompt before a changed plan is left: true to go on (saved, or not wanted saved),
    // false when the operator cancelled.
    bool AskToSaveChangedPlan(bool bWithCancel);
    // Asks for a path when the plan has none; false when the operator cancelled.
    bool ChoosePlanPathIfNone();
    void ShowPlanPath();
    // Loads the plan of m_strPlanPath and shows it: its rows, its path, the first item.
    void ShowLoadedPlan();

    // ---- Engine ----
    // The checks a run and a download share; each tells the operator what failed.
    bool EveryRowHasDevice();
    bool EveryItemDeviceConnected();
    bool NoEmptyDocuments();
    void SavePlanUnlessIncomplete();
    void StartMarking();
    void StopMark();
    void UpdateMarkStateUI(int nRunning);
    tagEngineSetup EngineSetup() const;
    int SelectedMode() const;
    void CheckModeRadio(int nID);

    // ---- Preview ----
    void OnLbnSelchangeListFilesname();
    void SetWindowZoomFactor(RectF bounds);
    void DrawShapes(CCustWnd* pWnd, const std::vector<CBaseShape*>& shapes);
    bool InPreviewArea(CPoint point) const;
    void SetReadyLevelIcon();

    // ---- Online and offline ----
    CBaseMarker* DefaultMarker(const CString& strDevID);
    // The marker's controller link; null, with the operator told why, without marker or link.
    CCtlLink* LinkOf(CBaseMarker* pMarker);
    void SetOfflineButtons(bool bOffline);
    // The device's controller link; null, with the operator told why, without marker or link.
    CCtlLink* LinkOfDevice(const CString& strDevID);
    // Every item's card can take offline data now: it is there, can work offline and is
    // online.
    bool ItemCardsCanDownload();
    // Every item starts on exactly one input reading low, not input 7.
    bool ItemInputsFitOffline();
    // Prepares and starts the download on every job's card; false, with the operator told
    // which card refused, when one did.
    bool StartCardDownloads(const std::vector<tagDevDocs>& jobs);
    // Hands the jobs and their trigger table to the service and follows the cards' progress;
    // the frame takes input again afterwards, whatever the outcome.
    void RunOfflineDownload(std::vector<tagDevDocs> jobs, std::vector<tagCtlPort> triggers);

    CBaseFrame* m_pFrame = nullptr;
    CBaseMarkMgr* m_pMarkMgr = nullptr;
    CParaMgr* m_pParaMgr = nullptr;
    tagCardPar* m_pCardPar = nullptr;
    std::vector<tagDevPar> m_devices;
    std::vector<tagDevPar> m_connectedDevices;  // DevIsConnect's copy

    // The plan.
    CString m_strPlanPath;
    std::vector<tagFileItem> m_items;
    bool m_bModified = false;
    std::vector<CString> m_parNames;
    // What the last load could not read, reported by the next OpenFileMark.
    std::vector<CString> m_loadProblems;
    // The plan file was not read whole: it is written only when the operator saves it.
    bool m_bPlanFileIncomplete = false;

    // Control values.
    int m_nStartPortIndex = 0;  // start-port box: 0 none, n input n - 1
    int m_nReadyPort = 0;       // ready-port box: 0 none, n output n - 1
    int m_nReadyLevel = 0;
    int m_nPreview = 0;
    int m_nShowAll = 0;
    int m_nExitSave = 1;
    int m_nMarkSave = 0;

    // Preview.
    std::vector<CBaseShape*> m_previewShapes;
    std::vector<CBaseShape*> m_allShapes;
    double m_dZoom = 1.0;
    int m_nPanX = 0;
    int m_nPanY = 0;
    bool m_bDragging = false;
    CPoint m_lastPoint;
    RectF m_selectRect;

    // Reports of the worker are shown one at a time.
    bool m_bShowingReport = false;

    CGridListCtrlEx m_listPlan;
    CCustWnd m_wndPreview;
    // Last, so that the worker has ended before the items and the lists it reads go away.
    CFilesMarkEngine m_engine;

    friend class CDlgFilesMarkTestApi;
};
