// The simulated host's main frame: the open documents and the active one, the current
// device, the user rights, the parameter manager (system record, pens, card parameter sets),
// the collectors, and the frame-side state the library drives (input lock, marking
// indicator, marking clock, refreshes, mode notifications, timer 113). Every call the library
// makes is recorded so that tests and the console can observe it.
//
// The frame is a user-interface-thread object, but the library's worker threads ask it for the
// active document, parameter sets and the input lock: its state is behind one lock.
#pragma once

#include <array>
#include <atomic>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/DlgRTSBase.h"
#include "host/ParaMgr.h"
#include "host/RunRecorder.h"
#include "sim/documents/SimDoc.h"
#include "sim/frame/SimView.h"

namespace sim {

class CSimFrame : public CBaseFrame {
public:
    static constexpr int kRightCount = 16;

    // pMarkMgr is the device service; it must outlive the frame.
    explicit CSimFrame(CBaseMarkMgr* pMarkMgr);
    ~CSimFrame() override;

    CBaseMarkMgr* GetMarkMgr() override { return m_pMarkMgr; }
    CParaMgr* GetParaMgr() override { return &m_paraMgr; }
    tagSysPar& GetSysPar() override { return m_paraMgr.GetSysPar(); }
    bool GetDevStatus(int nDevIdx, tagDevStatus& status) override;
    tagPenPar& GetDefaultPenPar() override { return m_paraMgr.GetDefaultPen(); }

    // ---- Documents ----
    // Opens a document file (logical or native path) with nOpen 1; an open document of that
    // path (ignoring case) is activated instead. The opened document becomes active. False,
    // with the reason in LastError, when the file cannot be read or is damaged.
    bool OpenBaseDoc(const CString& strPath, int nOpen) override;
    // Closes every document (nClose 1). A modified document is first offered for saving with
    // the framework's question (Yes saves, No discards, Cancel keeps that document open).
    void CloseEveryBaseDoc(int nClose) override;
    void GetAllBaseDocs(std::vector<CBaseDoc*>& docs) override;
    CBaseDoc* GetActiveBaseDoc() override;
    CSimDoc* GetActiveSimDoc();
    // Makes an open document the active one; false when it is not open here.
    bool SetActiveBaseDoc(CBaseDoc* pDoc);
    // The open document with that path (ignoring case), or null.
    CSimDoc* FindDoc(const CString& strPath);
    // Creates a new empty document that will be saved to strPath and makes it active.
    CSimDoc* NewDoc(const CString& strPath);
    std::wstring LastError() const;
    // Writes the document as it is now to strCopy (a recovery copy) without touching it: its
    // path and its unsaved changes stay. False, with the reason in LastError, on failure.
    bool SaveDocCopy(CSimDoc* pDoc, const CString& strCopy);
    // Opens a copy of a document (a recovery copy) as the document of strOriginal, with unsaved
    // changes, so that a save writes strOriginal. An open document of that path is replaced,
    // unless it has unsaved changes of its own. The opened document becomes active. False,
    // with the reason in LastError, otherwise.
    bool OpenDocCopy(const CString& strCopy, const CString& strOriginal);

    // The active document's view and the main view (the active one); null without a view.
    CBaseView* GetActiveBaseView() override;
    CBaseView* GetMainBaseView() override;

    // ---- The library's panels, as the station created them ----
    CDlgRTSBase* GetMarkMgrPanel() override;
    CDlgRTSBase* GetMarkControlBar() override;
    // The production record's recorder the station installed (null: none); the frame does not
    // own it, and the station removes it before it goes.
    CRunRecorder* GetRunRecorder() override { return m_pRunRecorder.load(); }
    void SetRunRecorder(CRunRecorder* pRecorder) { m_pRunRecorder.store(pRecorder); }
    // What the frame does with the active document's pens (null: no document) whenever the
    // active document changes.
    using PenListFollower = std::function<void(std::vector<tagPenPar>*)>;
    // Docks the pen list panel (null: none). GetMarkMgrPanel answers it, and `follow` runs
    // whenever the active document changes, after the frame's own change is done.
    void SetMarkMgrPanel(CDlgRTSBase* pPanel, PenListFollower follow = {});
    // Docks a pen panel as a host does: whenever the active document changes, the panel's list
    // is refilled with the new document's pens and its editor reloaded from them, so that the
    // operator never edits a pen of a document they are not looking at.
    template <class Panel>
    requires std::derived_from<Panel, CDlgRTSBase> &&
        requires(Panel& panel, std::vector<tagPenPar>* pens) {
        panel.UpdateList(pens);
        panel.SetPenParData();
    }
    void SetMarkMgrPanel(Panel* pPanel) {
        SetMarkMgrPanel(pPanel, [pPanel](std::vector<tagPenPar>* pPens) {
            pPanel->UpdateList(pPens);
            pPanel->SetPenParData();
        });
    }
    void SetMarkControlBar(CDlgRTSBase* pBar);

    // ---- Parameters ----
    // The card parameter set of the active document's device (the first set without an active
    // document); null only when there are no sets.
    tagCardPar* GetActiveDocCardPar() override;
    tagCardPar* GetCardParByDocPath(const CString& strPath) override;
    // The rights kRightParameters, kRightMarking and kRightOffline (host/FrameMessages.h) and
    // any other below kRightCount; all granted at start.
    bool IsHaveUserPower(int nRight) override;
    void SetUserPower(int nRight, bool bGranted);
    // The frame's pen-changed flag (set by the pen panels).
    void SetFramePenChanged(bool bChanged) override;
    bool IsFramePenChanged();
    // The byte table the full pen dialog receives (one entry per pen).
    std::vector<uint8_t>& GetPenDlgTable() override { return m_penDlgTable; }

    // ---- Devices ----
    // True when the device service knows at least one connected device.
    bool HaveDevices() override;
    CString GetCurDevID() override;
    void SetCurDevID(const CString& strDevID) override;
    // True when the device is known and idle (it can be switched to offline mode).
    bool CanEnterOffline(const CString& strDevID) override;

    // ---- Collectors (sim/frame/SimCollect.h) over the open documents ----
    void CollectDevDocs(std::vector<tagDevDocs>& list, int nDocIndex, bool bSelectedOnly,
                        bool bVisibleOnly) override;
    void CollectDevDocsEx(std::vector<tagDevDocs>& list, int nDocIndex, bool bSelectedOnly,
                          bool bFirstDocOnly) override;
    bool CheckDevDocConflict(std::vector<tagDevDocs> list) override;

    // ---- State the library drives, observable ----
    void EnableFrameInput(bool bEnable) override;
    bool IsFrameInputEnabled();
    void SetFrameMarkState(bool bMarking, bool bRedraw) override;
    bool GetFrameMarkState();
    void SetMarkCTime(int nStart) override;
    int GetMarkCTime();
    void RefreshObject(CBaseShape* pShape) override;
    int GetRefreshCount();
    CBaseShape* GetLastRefreshed();
    void EndFrameAutoRedLight() override;
    int GetAutoRedLightEnds();
    // Mode notifications (offline mode, the multi-file dialog), recorded in call order as
    // "NotifyModeEnter", "NotifyModeLeave(1)", ...
    void NotifyModeEnter() override;
    void NotifyModeLeave(int nMode) override;
    void NotifyModeChanged() override;
    void NotifyDevicesChanged() override;
    void NotifyDocsChanged() override;
    std::vector<std::wstring> GetNotifications();
    // Timer 113: its period (0 = stopped) and how often it fired.
    void SetFrameTimer(unsigned nPeriodMs) override;
    unsigned GetFrameTimerPeriod();
    void OnFrameTimer();
    // kMsgSelectedDeviceChanged (the bar's selected device changed) and kMsgAssociationChanged
    // (the association changed), whether they come as messages or as calls.
    void OnDeviceSelChanged(const CString& strDevID);
    void OnAssociationChanged();
    int GetAssociationChanges();

    // ---- The frame as the application's main window ----
    // Creates the frame's top-level window (caption "markui station") on the calling thread,
    // which becomes the frame's user-interface thread; documents then get view windows as its
    // children. False when the window exists already.
    bool CreateFrameWindow();
    // The host's menu commands: WM_COMMAND with command id nID (a menu pick, or a button of
    // the frame window) runs `handler` on the frame's thread. An empty handler removes it.
    void SetFrameCommand(UINT nID, std::function<void()> handler);
    // The host's function keys (its accelerators): a key-down of `nVirtualKey` without Ctrl,
    // Shift or Alt in any window of the frame (outside a modal dialog) runs `command` instead
    // of reaching that window. An empty command removes the binding. UI thread.
    void SetKeyCommand(UINT nVirtualKey, std::function<void()> command);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT OnSelectedDeviceMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnAssociationMessage(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    void Record(const std::wstring& notification);
    bool OpenDoc(const CString& strPath);
    // Runs the pen list follower when the active document is no longer pBefore. Called with
    // the lock released: the panel calls back into the frame.
    void FollowActiveDoc(CSimDoc* pBefore);
    // Takes the document with a view of its own; it becomes the active document.
    CSimDoc* AdoptLocked(std::unique_ptr<CSimDoc> doc);
    void RemoveLocked(CSimDoc* pDoc);
    // Shows the active document's view window and hides the others.
    void ShowActiveViewLocked();
    std::vector<CBaseDoc*> OpenDocsLocked();

    CBaseMarkMgr* m_pMarkMgr;
    std::atomic<CRunRecorder*> m_pRunRecorder{nullptr};  // read by the library's workers
    CParaMgr m_paraMgr;
    mutable std::recursive_mutex m_mutex;
    std::vector<std::unique_ptr<CSimDoc>> m_docs;
    std::vector<std::unique_ptr<CSimView>> m_views;
    CSimDoc* m_pActiveDoc = nullptr;
    int m_nNextDocID = 0;
    std::wstring m_strLastError;
    CString m_strCurDevID;
    std::array<bool, kRightCount> m_rights{};
    bool m_bPenChanged = false;
    std::vector<uint8_t> m_penDlgTable;
    bool m_bInputEnabled = true;
    bool m_bMarkState = false;
    int m_nMarkCTime = 0;
    int m_nRefreshCount = 0;
    CBaseShape* m_pLastRefreshed = nullptr;
    int m_nAutoRedLightEnds = 0;
    std::vector<std::wstring> m_notifications;
    unsigned m_nTimerPeriod = 0;
    int m_nTimerTicks = 0;
    int m_nAssociationChanges = 0;
    CDlgRTSBase* m_pMarkMgrPanel = nullptr;
    PenListFollower m_followActiveDoc;
    CDlgRTSBase* m_pMarkControlBar = nullptr;
    std::map<UINT, std::function<void()>> m_commands;     // frame thread only
    std::map<UINT, std::function<void()>> m_keyCommands;  // UI thread only
};

}  // namespace sim
