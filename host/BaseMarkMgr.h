#pragma once
// The host's marking device service: it owns the controller cards (devices, keyed by an
// identifier string), the live device-document association, the device status table and every
// marking run. The main frame holds the one instance (CBaseFrame::GetMarkMgr). Every operation
// may be called from any thread. An identifier that names no device is answered as "no such
// device": -1, null, false or empty.

#include <vector>

#include "host/CardPar.h"
#include "host/DevDocs.h"
#include "host/DevPar.h"
#include "host/DevStatus.h"
#include "host/MarkCtlData.h"
#include "host/MarkerState.h"
#include "host/PathData.h"
#include "host/PenPar.h"
#include "platform/text/CString.h"

class CBaseMarker;
class CDataMarker;
class CIniFile;

class CBaseMarkMgr {
public:
    static constexpr int kMarkerSlots = 24;
    static constexpr int kInputBits = 16;

    virtual ~CBaseMarkMgr() = default;

    // The shared configuration store of a file: a relative name (bAbsolute 0) in cached mode
    // below the library's folder, a full path (bAbsolute 1) in direct mode. One store per
    // file for the whole process; never null.
    static CIniFile* InstanceOfIni(const CString& strFile, int bAbsolute, int nReserved);

    // ---- Devices ----
    // The known devices in service order. bConnectedOnly 1 leaves out cards that lost their
    // link; bWithDocs 1 fills each record's associated documents.
    virtual std::vector<tagDevPar> GetAllDevices(int bConnectedOnly, int bWithDocs) = 0;
    // Index of the device in service order (also its device status table index), or -1.
    virtual int GetDeviceByID(const CString& strDevID) = 0;
    // The device status table entry of a device index; false for an index out of range.
    virtual bool GetDevStatus(int nDevIdx, tagDevStatus& status) = 0;
    // The device's alias into strAlias; false (strAlias emptied) for an unknown device.
    virtual bool GetDevAliasName(const CString& strDevID, CString& strAlias) = 0;
    // Stores the device's alias; false for an unknown device.
    virtual bool SetDevAliasName(const CString& strDevID, const CString& strAlias) = 0;
    // Switches the device's laser power; false for an unknown device.
    virtual bool SetDevPower(const CString& strDevID, bool bOn) = 0;
    // True when the first card offers no offline marking (or there is no card).
    virtual bool IsFirstCardRestricted() = 0;

    // ---- Markers ----
    // The marker in slot nSlot (0..kMarkerSlots-1), or null for an empty slot.
    virtual CBaseMarker* GetMarker(int nSlot) = 0;
    // The device's marker, or null.
    virtual CBaseMarker* GetMarkerByDevID(const CString& strDevID) = 0;
    // The same marker as the red light reaches it, or null.
    virtual CDataMarker* GetDataMarkerByDevNo(const CString& strDevID) = 0;

    // ---- Association ----
    // Replaces the live association, parameter-set names, aliases and main-card flags with
    // those of the listed devices (matched by identifier; unknown ones are ignored).
    virtual void SetDevDocs(const std::vector<tagDevPar>& devices) = 0;
    // Associates a document (full path) with a device; false for an unknown device or path "".
    virtual bool AssocDocToDev(const CString& strDocPath, const CString& strDevID) = 0;
    // Removes every document from the device; false for an unknown device.
    virtual bool DeAllDocFromDev(const CString& strDevID) = 0;
    // Associates a document with the first device; false when there is no device.
    virtual bool AssocDocToFirstDev(const CString& strDocPath) = 0;
    // Identifier of the device that marks the document; empty when none.
    virtual CString GetDevNoByDocId(const CString& strDocPath) = 0;
    // The document's device when it is connected, else the first connected device; "" asks
    // for the first connected device. Empty when there is none.
    virtual CString GetFirstValidDevNoByDocId(const CString& strDocPath) = 0;
    // Index (service order) of the document's device, -1 when it has none.
    virtual int GetDevIdxByDocName(const CString& strDocPath) = 0;

    // ---- Card parameter sets (the parameter manager's list) ----
    // Index of the parameter set of the document's device (by document path) or of a device.
    // The first set (0) stands in when the device is unknown or names no existing set; -1
    // only when there are no parameter sets at all.
    virtual int GetCardParIdxByDocName(const CString& strDocPath) = 0;
    virtual int GetCardParIdxByDev(const CString& strDevID) = 0;
    // The parameter set of the document's device (the first set for ""); null only when there
    // are no parameter sets.
    virtual tagCardPar* GetCardParByDocName(const CString& strDocPath) = 0;

    // ---- Marking ----
    // Starts one run: every listed device marks its documents' shapes on the service's own
    // threads. The control data is copied; shapes are read during this call only. A device is
    // left out when it is unknown, has lost its link, or its door is open or it is not ready;
    // documents without shapes are left out. True when at least one device started (bAsync
    // true returns at once; false waits for the run to end).
    virtual bool DoMark(std::vector<tagDevDocs>& devDocs, tagMarkCtlData* pCtlData, void* pReserved,
                        bool bAsync) = 0;
    // Traces paths with the red light until stopped; false for an unknown or busy device.
    virtual bool MarkPaths(const CString& strDevID, const std::vector<tagPathData>& paths,
                           tagMarkCtlData* pCtlData, tagCardPar* pCardPar) = 0;
    // Ends the device's red light; false for an unknown device.
    virtual bool EndRedLight(const CString& strDevID, tagMarkCtlData* pCtlData, tagPenPar penPar,
                             tagCardPar* pCardPar) = 0;
    // Stops the device (empty identifier: every device); false when nothing matched.
    virtual bool StopMark(const CString& strDevID, int nMode) = 0;
    // Pauses / resumes the device (null: every device); false when nothing matched.
    virtual bool MarkPause(const wchar_t* pDevID) = 0;
    virtual bool MarkContinue(const wchar_t* pDevID) = 0;
    // The device's state record; returns its state code, 0 (invalid) for an unknown device.
    virtual int GetMarkState(const CString& strDevID, tagMarkerState& state) = 0;
    // The state records of every device in service order; returns their number.
    virtual int GetMarkState(std::vector<tagMarkerState>& states) = 0;
    // Per-document states of the device's current or last run; false for an unknown device.
    virtual bool GetDocMarkState(const CString& strDevID, std::vector<tagDocMarkState>& states) = 0;
    // Completed marks since the last clear; empty identifier: the sum of all devices. -1 for an
    // unknown device or when there is no device.
    virtual int GetMarkCount(const CString& strDevID) = 0;
    // Resets the count of the device (empty identifier: every device).
    virtual void ClearMarkCount(const CString& strDevID) = 0;

    // ---- Ports ----
    // The 16 input bits (bit n = input n, 1 = high); -1 for an unknown device or a card that
    // lost its link.
    virtual int GetInPortState(const CString& strDevID, bool bRefresh) = 0;
    // Drives output nPort (0..15) to nLevel; false for an unknown device or port.
    virtual bool SetPortOutput(const CString& strDevID, int nPort, int nLevel, int nReserved) = 0;
};
