/*
 * Turns the device service's association of paths with devices into lists of live shapes to mark.
 * Both collectors walk the devices, match the associated paths against the open documents and let
 * MakeDocItem filter the shapes; they differ in which document order drives the inner loop. The
 * conflict check works on a finished list alone.
 */
#include "sim/frame/SimCollect.h"

#include <set>

#include "host/BaseDoc.h"
#include "host/BaseShape.h"

namespace sim {
namespace {

// The path comparison ignores case, null entries in the list are skipped, and the first match
// wins.
CBaseDoc* FindDoc(const std::vector<CBaseDoc*>& docs, const std::wstring& path) {
    for (CBaseDoc* doc : docs) {
        if (doc && doc->GetPathName().CompareNoCase(path.c_str()) == 0)
            return doc;
    }
    return nullptr;
}

bool PenOn(const std::vector<tagPenPar>& pens, int nPen) {
    // A shape whose pen is not in the table marks with the table's defaults, so it counts as on.
    return nPen < 0 || nPen >= static_cast<int>(pens.size()) || pens[nPen].m_nSwitch != 0;
}

// The document entry of one document, or false when it has nothing to mark.
bool MakeDocItem(CBaseDoc& doc, bool bSelectedOnly, bool bVisibleOnly, tagDocItem& item) {
    item.m_strPath = doc.GetPathName().StdString();
    // The pen list is copied before the loop because PenOn reads this copy, so the filter and the
    // finished entry agree on which pens are on.
    item.m_pens = doc.GetPenList();
    for (CBaseShape* shape : doc.GetShapeList()) {
        if (!shape || shape->GetShapeKind() == CBaseShape::kKindDocParam)
            continue;
        if (bVisibleOnly && !shape->IsVisible())
            continue;
        if (bSelectedOnly && !shape->IsSelected())
            continue;
        if (!PenOn(item.m_pens, shape->GetPenIndex()))
            continue;
        // Shapes are stored as plain pointers, so the entry is usable only while the document
        // keeps them.
        item.m_shapes.push_back(shape);
    }
    return !item.m_shapes.empty();
}

bool Wanted(const CBaseDoc& doc, int nDocIndex) {
    return nDocIndex == -1 || doc.GetDocID() == nDocIndex;
}

}  // namespace

void CollectDevDocs(CBaseMarkMgr& markMgr, const std::vector<CBaseDoc*>& docs,
                    std::vector<tagDevDocs>& list, int nDocIndex, bool bSelectedOnly,
                    bool bVisibleOnly) {
    list.clear();
    for (const tagDevPar& device : markMgr.GetAllDevices(1, 1)) {
        tagDevDocs entry;
        entry.m_strDevID = device.m_strDevID;
        for (const tagDocItem& associated : device.m_docs) {
            CBaseDoc* doc = FindDoc(docs, associated.m_strPath);
            tagDocItem item;
            if (doc && Wanted(*doc, nDocIndex) &&
                MakeDocItem(*doc, bSelectedOnly, bVisibleOnly, item)) {
                entry.m_docs.push_back(std::move(item));
            }
        }
        if (!entry.m_docs.empty())
            list.push_back(std::move(entry));
    }
}

void CollectDevDocsEx(CBaseMarkMgr& markMgr, const std::vector<CBaseDoc*>& docs,
                      std::vector<tagDevDocs>& list, int nDocIndex, bool bSelectedOnly,
                      bool bFirstDocOnly) {
    list.clear();
    for (const tagDevPar& device : markMgr.GetAllDevices(1, 1)) {
        tagDevDocs entry;
        entry.m_strDevID = device.m_strDevID;
        for (CBaseDoc* doc : docs) {
            if (!doc || !Wanted(*doc, nDocIndex))
                continue;
            // The entry holds only documents with something to mark, so an associated first
            // document without such shapes does not use up the place of the next one.
            if (bFirstDocOnly && !entry.m_docs.empty())
                break;
            bool associated = false;
            for (const tagDocItem& item : device.m_docs) {
                associated =
                    associated || doc->GetPathName().CompareNoCase(item.m_strPath.c_str()) == 0;
            }
            tagDocItem item;
            if (associated && MakeDocItem(*doc, bSelectedOnly, true, item)) {
                entry.m_docs.push_back(std::move(item));
            }
        }
        if (!entry.m_docs.empty())
            list.push_back(std::move(entry));
    }
}

bool CheckDevDocConflict(const std::vector<tagDevDocs>& list) {
    std::set<std::wstring> devices;
    for (const tagDevDocs& entry : list) {
        if (entry.m_docs.size() > 1)
            return true;
        CString id = entry.m_strDevID;
        id.MakeUpper();
        // The second member is false when the upper-cased ID is already in the set, so "dev1" and
        // "DEV1" count as the same device.
        if (!devices.insert(id.StdString()).second)
            return true;
    }
    return false;
}

}  // namespace sim
