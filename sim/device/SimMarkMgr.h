#pragma once
// The simulated marking device service: up to 24 simulated cards in marker slots, the live
// device-document association and every marking run. Runs proceed on the service's engine
// thread and on every call that reads a card, both driven by the platform clock; a time scale
// makes them fast in tests. Tests and the console configure cards and inject faults through
// the operations below "Simulation". Every operation may be called from any thread.
//
// The device status table is owned here (one entry per card, in service order) and the frame
// exposes it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "host/BaseMarkMgr.h"
#include "platform/runtime/Messages.h"
#include "sim/device/SimCard.h"
#include "sim/device/SimMarker.h"

class CParaMgr;

class CSimMarkMgr : public CBaseMarkMgr {
public:
    // Time a run spends in state 1 before it marks, before the time scale.
    static constexpr uint32_t kWaitMs = 20;

    // pParaMgr holds the card parameter sets the GetCardPar* operations answer from; it may be
    // null (no parameter sets) and must outlive the service.
    explicit CSimMarkMgr(CParaMgr* pParaMgr = nullptr);
    ~CSimMarkMgr() override;
    CSimMarkMgr(const CSimMarkMgr&) = delete;
    CSimMarkMgr& operator=(const CSimMarkMgr&) = delete;

    // ---- Simulation ----
    // Adds a card in the next free slot; null when all 24 are taken, the identifier is empty
    // or already known (case-insensitive). The card lives as long as the service.
    CSimCard* AddCard(const SimCardConfig& config);
    // The card with this identifier (case-insensitive), or null.
    CSimCard* GetCard(const CString& strDevID);
    CSimCard* GetCardAt(int nIndex);
    int GetCardCount();
    // Sets the change listener of every card, those added later too
    // (CSimCard::SetChangeListener); nullptr for none.
    void SetCardChangeListener(std::function<void()> onChange);
    // Multiplies every run time and download step (1.0 = real durations; 0.01 = 100x faster).
    void SetTimeScale(double dScale);
    double GetTimeScale();
    void SetParaMgr(CParaMgr* pParaMgr);
    // The time one mark of a document takes: per shape the length of its outline paths at its
    // pen's speed, times its pen's machining count, times the time scale; shapes whose pen is
    // off and the document-parameter record take none. At least 1 ms.
    uint32_t CalcMarkMs(const tagDocItem& doc);

    // ---- CBaseMarkMgr ----
    std::vector<tagDevPar> GetAllDevices(int bConnectedOnly, int bWithDocs) override;
    int GetDeviceByID(const CString& strDevID) override;
    bool GetDevStatus(int nDevIdx, tagDevStatus& status) override;
    bool GetDevAliasName(const CString& strDevID, CString& strAlias) override;
    bool SetDevAliasName(const CString& strDevID, const CString& strAlias) override;
    bool SetDevPower(const CString& strDevID, bool bOn) override;
    bool IsFirstCardRestricted() override;

    CBaseMarker* GetMarker(int nSlot) override;
    CBaseMarker* GetMarkerByDevID(const CString& strDevID) override;
    CDataMarker* GetDataMarkerByDevNo(const CString& strDevID) override;

    void SetDevDocs(const std::vector<tagDevPar>& devices) override;
    // A document belongs to one device here: associating it moves it from any other device.
    bool AssocDocToDev(const CString& strDocPath, const CString& strDevID) override;
    bool DeAllDocFromDev(const CString& strDevID) override;
    bool AssocDocToFirstDev(const CString& strDocPath) override;
    CString GetDevNoByDocId(const CString& strDocPath) override;
    CString GetFirstValidDevNoByDocId(const CString& strDocPath) override;
    int GetDevIdxByDocName(const CString& strDocPath) override;

    int GetCardParIdxByDocName(const CString& strDocPath) override;
    int GetCardParIdxByDev(const CString& strDevID) override;
    tagCardPar* GetCardParByDocName(const CString& strDocPath) override;

    // A download run (m_nDownload 1) hands each device's documents to its started download
    // instead of marking. bAsync false completes the marks within the call (continuous runs
    // and red light are refused then, since they never end).
    bool DoMark(std::vector<tagDevDocs>& devDocs, tagMarkCtlData* pCtlData, void* pReserved,
                bool bAsync) override;
    bool MarkPaths(const CString& strDevID, const std::vector<tagPathData>& paths,
                   tagMarkCtlData* pCtlData, tagCardPar* pCardPar) override;
    bool EndRedLight(const CString& strDevID, tagMarkCtlData* pCtlData, tagPenPar penPar,
                     tagCardPar* pCardPar) override;
    bool StopMark(const CString& strDevID, int nMode) override;
    bool MarkPause(const wchar_t* pDevID) override;
    bool MarkContinue(const wchar_t* pDevID) override;
    int GetMarkState(const CString& strDevID, tagMarkerState& state) override;
    // Only devices with a run to report (their per-document states not cleared) are listed.
    int GetMarkState(std::vector<tagMarkerState>& states) override;
    bool GetDocMarkState(const CString& strDevID, std::vector<tagDocMarkState>& states) override;
    int GetMarkCount(const CString& strDevID) override;
    void ClearMarkCount(const CString& strDevID) override;

    int GetInPortState(const CString& strDevID, bool bRefresh) override;
    bool SetPortOutput(const CString& strDevID, int nPort, int nLevel, int nReserved) override;

private:
    struct Slot {
        std::unique_ptr<CSimCard> m_card;
        std::unique_ptr<CSimMarker> m_marker;
    };

    std::vector<CSimCard*> CardsSnapshot();
    int IndexOf(const CString& strDevID);
    CSimCard* FirstCardWithDoc(const CString& strDocPath, int* pIndex);
    int CardParIndexOfName(const CString& strParName);
    bool DoDownload(std::vector<tagDevDocs>& devDocs, const tagMarkCtlData& ctlData);
    void WakeEngine();
    DWORD EngineLoop();

    std::mutex m_mutex;  // guards the slot list, the time scale and the parameter manager
    std::vector<Slot> m_slots;
    double m_dTimeScale = 1.0;
    CParaMgr* m_pParaMgr = nullptr;
    std::function<void()> m_onCardChange;

    HANDLE m_hWake = nullptr;  // auto-reset: a run or a download changed
    HANDLE m_hEngine = nullptr;
    std::atomic<bool> m_bStopEngine{false};
};
