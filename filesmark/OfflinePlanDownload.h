#pragma once
// The offline work of a multi-file plan's cards: switching a card between online and offline
// work, and downloading the plan into its cards, which then mark their documents on their own
// trigger inputs. The multi-file dialog runs its own checks of the plan (devices, documents)
// and calls these in the order of a download; each refusal tells the operator why.

#include <optional>
#include <vector>

#include "filesmark/PlanModel.h"
#include "host/DevDocs.h"
#include "host/MarkCtlData.h"

class CBaseFrame;
class CBaseMarkMgr;
class CBaseMarker;
class CCtlLink;
class CFilesMarkEngine;
class CWnd;
struct tagCardPar;

// The marker of a device id, or for "" that of the first connected device (the host's default
// device); null without service or marker.
CBaseMarker* FilesMarkCardMarker(CBaseMarkMgr* pMarkMgr, const CString& strDevID);

// The marker's controller link; null, with the operator told why, without marker or link.
CCtlLink* FilesMarkCardLink(CBaseMarker* pMarker);

// Switches the marker's card from offline to online work or back. The card's offline state
// after a switch that took; nothing, with the operator told why, when there is no marker or
// link, the card cannot work offline or the switch did not take (and when the card's record
// cannot be read, silently).
std::optional<bool> SwitchCardMode(CBaseMarker* pMarker);

// The dialog's mode line for an item's card: "<device>[<alias>]" and its work, online or
// offline, or that it cannot work offline (then m_bOffline is false).
struct tagCardModeLine {
    CString m_strText;  // empty: the line stays as it is (no device, or its record unreadable)
    bool m_bOffline = false;
};
// The mode line of the item's card. False, with the operator told why, when the item's device
// has no marker or link.
bool ItemCardModeLine(CBaseMarkMgr* pMarkMgr, const tagFileItem& item, tagCardModeLine& line);

// One download of a plan into its cards, for the engine's jobs (CFilesMarkEngine::BuildJobs
// over the items). Every refusal of the plan comes before the first card hears of the
// download, so a refused plan leaves the cards' stored data as it was.
class COfflinePlanDownload {
public:
    // pOwner parents the progress window; the engine's running flag is set while the cards
    // take the data, so that the dialog's commands stay refused. All must outlive the object.
    COfflinePlanDownload(CWnd* pOwner, CBaseMarkMgr* pMarkMgr, CBaseFrame* pFrame,
                         CFilesMarkEngine& engine);

    // Every item's card can take offline data now: it is there, can work offline and is
    // online.
    bool CardsCanDownload(const std::vector<tagFileItem>& items) const;
    // The plan has items and the default parameter set does not mark on the fly (a card marking
    // alone follows no line); false, the operator told why, otherwise.
    bool PlanMayGo(const std::vector<tagFileItem>& items, const tagCardPar* pCardPar) const;
    // Every item starts on exactly one input reading low, not input 7 (the start port's
    // condition, nStartPort, left out).
    bool InputsFitOffline(const std::vector<tagFileItem>& items, int nStartPort) const;
    // The trigger table of the engine's jobs; false when a card would hold too many documents.
    bool BuildTriggers(const std::vector<tagFileItem>& items, int nStartPort,
                       std::vector<tagCtlPort>& triggers) const;
    // Prepares and starts every job's card, hands the jobs and their trigger table to the
    // service and follows the cards' progress in a modal window; the outcome goes into the run
    // log. False, with nothing handed over, when there are no jobs or a card refused.
    bool Run(std::vector<tagCtlPort> triggers);

private:
    bool StartCardDownloads(const std::vector<tagDevDocs>& jobs) const;
    void HandOver(std::vector<tagDevDocs> jobs, std::vector<tagCtlPort> triggers);

    CWnd* m_pOwner;
    CBaseMarkMgr* m_pMarkMgr;
    CBaseFrame* m_pFrame;
    CFilesMarkEngine& m_engine;
};
