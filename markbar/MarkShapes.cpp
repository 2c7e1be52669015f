/*
 * Carries the shapes and documents through a run by means of the device mark counts. The counts
 * read before the hand-over go back to the caller, who passes them in again after the run, so that
 * each shape can settle from the difference. Flagging the variable-text documents has to come
 * before settling, because settling saves only modified documents. Nothing is kept here between
 * the calls.
 */
#include "markbar/MarkShapes.h"

#include <algorithm>

#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/BaseShape.h"
#include "host/MarkerState.h"
#include "platform/text/FileSystem.h"

namespace {

// Variable-text element types that advance with every mark (serial numbers, mark counters).
constexpr int kVarTextSerial = 1;
constexpr int kVarTextMarkCounter = 11;

bool HasAdvancingText(CBaseDoc& doc, bool bVisibleOnly) {
    for (CBaseShape* pShape : doc.GetShapeList()) {
        if (bVisibleOnly && !pShape->IsVisible())
            continue;
        if (pShape->GetShapeKind() == CBaseShape::kKindText &&
            (pShape->HasVarTextType(kVarTextSerial) || pShape->HasVarTextType(kVarTextMarkCounter)))
            return true;
    }
    return false;
}

}  // namespace

std::vector<int> PrepareShapesForMark(CBaseMarkMgr& markMgr, const std::vector<tagDevDocs>& devDocs,
                                      const tagMarkCtlData& ctlData) {
    // The counts are matched to the entries by position alone, so the same list, in the same
    // order, must reach the settling step.
    std::vector<int> counts;
    counts.reserve(devDocs.size());
    for (const tagDevDocs& device : devDocs) {
        const int nCount = markMgr.GetMarkCount(device.m_strDevID);
        counts.push_back(nCount);
        for (const tagDocItem& doc : device.m_docs)
            for (CBaseShape* pShape : doc.m_shapes)
                pShape->PrepareBeforeMark(ctlData, nCount);
    }
    return counts;
}

void SettleShapesAndSave(CBaseMarkMgr& markMgr, const std::vector<CBaseDoc*>& openDocs,
                         const std::vector<tagDevDocs>& devDocs,
                         const std::vector<int>& countsBefore, const tagMarkCtlData& ctlData,
                         bool bSaveFinished) {
    for (size_t i = 0; i < devDocs.size(); ++i) {
        const CString& strDevID = devDocs[i].m_strDevID;
        const int nCountAfter = markMgr.GetMarkCount(strDevID);
        if (markMgr.GetDeviceByID(strDevID) < 0)
            continue;
        // An entry without a stored count gets the present one for both, so its shapes see no
        // progress. With 5 stored and 8 now, they are given 5 and 8, three marks apart.
        const int nCountBefore = i < countsBefore.size() ? countsBefore[i] : nCountAfter;
        CBaseMarker* pMarker = markMgr.GetMarkerByDevID(strDevID);
        tagMarkerState state;
        // Without a marker or a readable state the device counts as unfinished: its shapes still
        // settle, but no document is saved.
        const bool bFinished = pMarker && pMarker->GetStateRecord(state) &&
                               state.m_nState == static_cast<int>(MarkState::Finished);
        for (const tagDocItem& doc : devDocs[i].m_docs) {
            // Settling comes before the save below, so that the file is written after the shapes
            // have settled.
            for (CBaseShape* pShape : doc.m_shapes)
                pShape->CleanupAfterMark(nCountBefore, nCountAfter, ctlData);
            if (!bFinished || !bSaveFinished || doc.m_strPath.empty())
                continue;
            auto open = std::find_if(openDocs.begin(), openDocs.end(), [&](CBaseDoc* pOpen) {
                return pOpen->GetPathName().StdString() == doc.m_strPath;
            });
            if (open != openDocs.end() && FileExists(CString(doc.m_strPath)) &&
                (*open)->IsModified())
                (*open)->DoFileSave();
        }
    }
}

void SettleRunShapes(CBaseFrame& frame, const std::vector<tagDevDocs>& devDocs,
                     const std::vector<int>& countsBefore, const tagMarkCtlData& ctlData) {
    std::vector<CBaseDoc*> openDocs;
    frame.GetAllBaseDocs(openDocs);
    // The active document's set decides for the documents of all devices in the run; without a set
    // nothing is saved.
    const tagCardPar* pCardPar = frame.GetActiveDocCardPar();
    SettleShapesAndSave(*frame.GetMarkMgr(), openDocs, devDocs, countsBefore, ctlData,
                        pCardPar && pCardPar->m_nSaveAfterMark != 0);
}

std::vector<CBaseDoc*> DocsInScope(CBaseFrame& frame) {
    std::vector<CBaseDoc*> docs;
    if (frame.GetSysPar().nMarkAct != 0) {
        if (CBaseDoc* pDoc = frame.GetActiveBaseDoc())
            docs.push_back(pDoc);
    } else {
        frame.GetAllBaseDocs(docs);
    }
    return docs;
}

void FlagVariableTextDocs(CBaseFrame& frame) {
    // With "MarkAct" on, hidden text counts as well.
    const bool bVisibleOnly = frame.GetSysPar().nMarkAct == 0;
    for (CBaseDoc* pDoc : DocsInScope(frame)) {
        // A document already modified is passed over whole, so its variable-text flag is not set
        // here either.
        if (pDoc->IsModified() || !HasAdvancingText(*pDoc, bVisibleOnly))
            continue;
        pDoc->SetModifiedFlag(true);
        pDoc->SetVarTextChanged(true);
    }
}
