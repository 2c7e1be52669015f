#pragma once
// The host's main frame: the running application's main window (it need not have a window of
// its own; messages sent to the frame's window reach it when it has one). It holds the marking
// device service, the parameter manager (system record, pens, card parameter sets), the device
// status table (owned by the device service, exposed here) and the current device, and offers the
// documents, views, collectors and frame-side state the library drives. The library's worker
// threads call it too (active document, parameter sets, input lock), so an implementation
// keeps its state behind a lock.

#include <cstdint>
#include <vector>

#include "core/SysPar.h"
#include "host/CardPar.h"
#include "host/DevDocs.h"
#include "host/DevStatus.h"
#include "host/PenPar.h"
#include "platform/text/CString.h"
#include "platform/windows/Wnd.h"

class CBaseDoc;
class CBaseMarkMgr;
class CBaseShape;
class CBaseView;
class CDlgRTSBase;
class CParaMgr;
class CRunRecorder;

class CBaseFrame : public CWnd {
public:
    // The frame's own timer whose period the card parameter command restarts.
    static constexpr unsigned kFrameTimerId = 113;

    virtual ~CBaseFrame() = default;

    // The running application's main window (AfxGetMainWnd) as the host's frame; null when
    // there is none or it is not a CBaseFrame.
    static CBaseFrame* GetMainFrame();
    // Makes the frame the application's main window (null: none). The caller keeps ownership.
    static void SetMainFrame(CBaseFrame* pFrame);

    // ---- What the frame holds ----
    virtual CBaseMarkMgr* GetMarkMgr() = 0;
    virtual CParaMgr* GetParaMgr() = 0;
    virtual tagSysPar& GetSysPar() = 0;
    // The device status table entry of a device index (CBaseMarkMgr::GetDeviceByID); false for
    // an index out of range.
    virtual bool GetDevStatus(int nDevIdx, tagDevStatus& status) = 0;
    // The current device: the one the control bar last reported (kMsgSelectedDeviceChanged);
    // empty for none.
    virtual CString GetCurDevID() = 0;
    virtual void SetCurDevID(const CString& strDevID) = 0;
    // True when the device service knows at least one connected device.
    virtual bool HaveDevices() = 0;
    // The host's default pen record and the byte table the full pen dialog receives.
    virtual tagPenPar& GetDefaultPenPar() = 0;
    virtual std::vector<uint8_t>& GetPenDlgTable() = 0;

    // ---- Parameters and rights ----
    // The parameter set of the active document's device (the first set without an active
    // document); null only when there are no sets.
    virtual tagCardPar* GetActiveDocCardPar() = 0;
    // The parameter set of the document's device; null when there are no sets.
    virtual tagCardPar* GetCardParByDocPath(const CString& strDocPath) = 0;
    // The windows ask for kRightParameters, kRightMarking and kRightOffline
    // (host/FrameMessages.h).
    virtual bool IsHaveUserPower(int nRight) = 0;

    // ---- Documents and views ----
    virtual CBaseDoc* GetActiveBaseDoc() = 0;
    virtual CBaseView* GetActiveBaseView() = 0;
    // The frame's main view (what the association command repaints); null when none.
    virtual CBaseView* GetMainBaseView() = 0;
    // The open documents in the host's order (the list is replaced).
    virtual void GetAllBaseDocs(std::vector<CBaseDoc*>& docs) = 0;
    // Closes every open document (called with 1).
    virtual void CloseEveryBaseDoc(int nClose) = 0;
    // Opens the document file (called with 1); true when it is open when the call returns.
    virtual bool OpenBaseDoc(const CString& strPath, int nOpen) = 0;

    // ---- Collectors ----
    // Fills the list (emptied first) from the live association: one entry per device with its
    // open documents' paths, shapes to mark (the selected ones with bSelectedOnly; only the
    // visible ones with bVisibleOnly) and pen lists. nDocIndex is a document's index field
    // (CBaseDoc::GetDocID) to collect only that document, or -1 for all.
    virtual void CollectDevDocs(std::vector<tagDevDocs>& list, int nDocIndex, bool bSelectedOnly,
                                bool bVisibleOnly) = 0;
    // As CollectDevDocs, in the host's document order; with bFirstDocOnly each device takes
    // only its first document.
    virtual void CollectDevDocsEx(std::vector<tagDevDocs>& list, int nDocIndex, bool bSelectedOnly,
                                  bool bFirstDocOnly) = 0;
    // True when continuous marking is impossible with these pairs (a device listed twice or
    // holding more than one document).
    virtual bool CheckDevDocConflict(std::vector<tagDevDocs> list) = 0;

    // ---- Frame-side state the library drives ----
    // false locks the frame's own user interface while devices are in use; true unlocks it.
    virtual void EnableFrameInput(bool bEnable) = 0;
    // The frame's marking indicator.
    virtual void SetFrameMarkState(bool bMarking, bool bRedraw) = 0;
    // 1 when a run is accepted, 0 when it ends or is abandoned.
    virtual void SetMarkCTime(int nStart) = 0;
    // The frame refreshes its display of the document's current object.
    virtual void RefreshObject(CBaseShape* pCurObject) = 0;
    // Sets the frame's pen-changed flag: the pen panels raise it whenever the operator changed
    // or applied a pen.
    virtual void SetFramePenChanged(bool bChanged) = 0;
    // Ends the frame's side of the automatic red light.
    virtual void EndFrameAutoRedLight() = 0;
    // True when the device may be switched to offline mode now.
    virtual bool CanEnterOffline(const CString& strDevID) = 0;
    // Restarts the frame timer 113 with a period (0 stops it); the frame's own timer, so it
    // works whether or not the frame has a window.
    virtual void SetFrameTimer(unsigned nPeriodMs) = 0;
    // After switching a card to offline mode: NotifyModeEnter, then the three below; after
    // returning online: NotifyModeLeave(1), then the same three, in this order.
    virtual void NotifyModeEnter() = 0;
    virtual void NotifyModeLeave(int nMode) = 0;
    virtual void NotifyModeChanged() = 0;
    virtual void NotifyDevicesChanged() = 0;
    virtual void NotifyDocsChanged() = 0;

    // ---- The library's panels, as the host created them ----
    // The pen list panel and the marking control bar; null when not created.
    virtual CDlgRTSBase* GetMarkMgrPanel() = 0;
    virtual CDlgRTSBase* GetMarkControlBar() = 0;

    // ---- The production record ----
    // The recorder the library reports each marking run's start and end to (host/RunRecorder.h);
    // null: the host keeps no record. Any thread may ask, the library's workers included.
    virtual CRunRecorder* GetRunRecorder() { return nullptr; }
};
