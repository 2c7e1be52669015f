#pragma once
// CMultiCardRun: the control bar's multi-card runs, a mark or a red light of every connected
// card at once. A run hands one list of every device with its documents to the device service
// in one call and follows it in the task window (CDlgMarkMulStatus) until that closes; the bar
// owns the run and calls it with its settings, and the run asks the bar for the steps that
// are the bar's (IMultiCardRunHost).
//
// User-interface thread only.

#include <vector>

#include "host/DevDocs.h"
#include "platform/runtime/Messages.h"
#include "platform/text/CString.h"

class CBaseDoc;
class CBaseFrame;
class CDlgMarkMulStatus;
class CDlgRTSBase;

// What a multi-card run asks of the window that starts it.
class IMultiCardRunHost {
public:
    // The owner of the task window (it hands out the run's event, GetMarkEvent).
    virtual CDlgRTSBase& RunOwner() = 0;
    // Switches the device's card online, without asking, when it is offline; false after the
    // message that it failed.
    virtual bool SwitchOnline(const CString& strDevID) = 0;
    // A document without a device: true once it has one, offering the association dialog.
    virtual bool OfferAssociation(CBaseDoc* pDoc) = 0;
    // Ends the window's automatic red light for good before a request looks for busy cards:
    // its own trace would otherwise count as a card still marking.
    virtual void EndAutoRedLightForRun() = 0;
    // Ends the continuous red light before the hand-over; false when the window's values or
    // the pen editor refuse the run.
    virtual bool QuietRedLight() = 0;

protected:
    ~IMultiCardRunHost() = default;
};

// The bar's settings a multi-card run takes.
struct tagMultiCardSettings {
    int nTotalCount = 1;    // marks per card
    int nContinuous = 0;    // continuous marking (a mark run only)
    int nSelectedOnly = 0;  // only the selected shapes
};

class CMultiCardRun {
public:
    explicit CMultiCardRun(IMultiCardRunHost& host);
    ~CMultiCardRun();
    CMultiCardRun(const CMultiCardRun&) = delete;
    CMultiCardRun& operator=(const CMultiCardRun&) = delete;

    // A mark run: every document, or with "MarkAct" only the active one. A device with its
    // door open or not ready is left out after its message; a card that still marks stops the
    // request with "ID_MARK_WARNING". rcView takes the view's rectangle at the hand-over. True
    // when the run was handed over (it is over on return).
    bool Mark(CBaseFrame& frame, const tagMultiCardSettings& settings, CRect& rcView);
    // A red-light run of every document, whatever "MarkAct" says.
    void RedLight(CBaseFrame& frame, const tagMultiCardSettings& settings);

    // The manual-reset event handed to the runs; the task window sets it once it is up, and
    // it is reset after the run.
    HANDLE GetEvent() const { return m_hEvent; }
    // The task window of the run in progress; null between runs.
    CDlgMarkMulStatus* GetStatusDlg() const { return m_pStatus; }

    // With devices known and a "DEVDOCSCHEME" path, the device service takes that association
    // scheme ("AUTOASS" is cleared). True when it was applied.
    static bool LoadScheme(CBaseFrame& frame);

private:
    // Every card online, then the association by order when "AUTOASSASNO" asks for it; false
    // when a card stays offline.
    bool CardsReady(CBaseFrame& frame);
    // The pairs of a mark run; false when the run stops.
    bool CollectMarkDevDocs(CBaseFrame& frame, bool bSelectedOnly,
                            std::vector<tagDevDocs>& devDocs);
    void RunStatus(CBaseFrame& frame, bool bRedLight);

    IMultiCardRunHost& m_host;
    HANDLE m_hEvent;
    CDlgMarkMulStatus* m_pStatus = nullptr;
};
