/*
 * Keeps an item's settings apart from its loaded document and looks after the document's lifetime.
 * LoadItemDocument fills shapes, pens and path, and ReleaseDocument empties them together. The
 * path the document was read from is held beside the file name in the settings, because the two
 * can differ once TakeSettings has run; HoldsAdvancedDocument and SaveItemDocument compare them.
 * FindMaskConflict stands apart and looks only at devices and input conditions.
 */
#include "filesmark/PlanModel.h"

#include <map>
#include <utility>

#include "host/DocParam.h"
#include "host/FileUtil.h"
#include "host/FilledShape.h"

void tagShapeRelease::operator()(CBaseShape* pShape) const {
    if (pShape == nullptr) {
        return;
    }
    if (pShape->GetShapeKind() == CBaseShape::kKindFilled) {
        // The shape list is freed while the filled shape still exists, since the call needs the
        // live object.
        if (auto* pFilled = dynamic_cast<CFilledShape*>(pShape)) {
            pFilled->FreeShapeList(1);
        }
    }
    delete pShape;
}

tagFileItem tagFileItem::CopySettings() const {
    tagFileItem copy;
    copy.TakeSettings(*this);
    return copy;
}

// Shapes, pens and document path are not touched, so after a change of file name the old document
// stays until the next load or release.
void tagFileItem::TakeSettings(const tagFileItem& from) {
    m_strDevID = from.m_strDevID;
    m_strAlias = from.m_strAlias;
    m_strParName = from.m_strParName;
    m_ports = from.m_ports;
    m_strFileName = from.m_strFileName;
    m_nMarkedCount = from.m_nMarkedCount;
}

CString tagFileItem::FormatPorts() const {
    CString text;
    for (size_t i = 0; i < m_ports.size(); ++i) {
        // Conditions -1, 1 and 0 give "-1,1,0", the form ReadPlanFile splits at the commas.
        text.AppendFormat(i == 0 ? L"%d" : L",%d", m_ports[i]);
    }
    return text;
}

bool tagFileItem::LoadItemDocument(const CString& strPath) {
    if (strPath.IsEmpty()) {
        return false;
    }
    // Loading again replaces the document: kept alongside, every shape would be marked twice;
    // a file that no longer reads leaves nothing to mark, not the content it had before.
    ReleaseDocument();
    std::vector<CBaseShape*> loaded;
    if (!CFileUtil::LoadOrz(strPath, loaded)) {
        return false;
    }
    // A leading parameter record supplies the pens and is deleted here, not kept as a shape: a
    // file of record, A, B leaves A and B. Without one, the pen values set by ReleaseDocument
    // remain.
    size_t first = 0;
    if (!loaded.empty() && loaded.front() != nullptr &&
        loaded.front()->GetShapeKind() == CBaseShape::kKindDocParam) {
        if (auto* pParam = dynamic_cast<CDocParam*>(loaded.front())) {
            m_nDefaultPen = pParam->GetDefaultPen();
            m_pens = std::move(pParam->GetPenList());
        }
        delete loaded.front();
        first = 1;
    }
    for (size_t i = first; i < loaded.size(); ++i) {
        m_shapes.emplace_back(loaded[i]);
    }
    m_strDocumentPath = strPath;
    return true;
}

bool tagFileItem::SaveItemDocument() {
    if (m_strFileName.IsEmpty()) {
        return false;
    }
    auto record = std::make_unique<CDocParam>();
    record->SetDefaultPen(static_cast<uint8_t>(m_nDefaultPen));
    record->SetPenList(m_pens);
    if (!CFileUtil::SaveOrz(m_strFileName, record.get(), ShapePointers())) {
        return false;
    }
    // The flag drops only if the document was read from this file; after a save under another
    // name, the file it came from still lacks the advance.
    if (m_strDocumentPath.CompareNoCase(m_strFileName) == 0) {
        m_bDocumentAdvanced = false;
    }
    return true;
}

bool tagFileItem::HoldsAdvancedDocument() const {
    return m_bDocumentAdvanced && !m_strFileName.IsEmpty() &&
           m_strDocumentPath.CompareNoCase(m_strFileName) == 0;
}

void tagFileItem::ReleaseDocument() {
    // Pointers handed out by ShapePointers end here. m_strNotArmed is kept, as CheckPlanItems sets
    // it just before calling this.
    m_shapes.clear();
    m_nDefaultPen = 0;
    m_pens.clear();
    m_strDocumentPath.Empty();
    m_bDocumentAdvanced = false;
}

std::vector<CBaseShape*> tagFileItem::ShapePointers() const {
    std::vector<CBaseShape*> shapes;
    shapes.reserve(m_shapes.size());
    for (const ItemShapePtr& shape : m_shapes) {
        shapes.push_back(shape.get());
    }
    return shapes;
}

int FindMaskConflict(const std::vector<tagFileItem>& items) {
    // A condition the item does not hold plays no part in matching, as an ignored one.
    auto condition = [](const tagFileItem& item, int nInput) {
        return nInput < static_cast<int>(item.m_ports.size()) ? item.m_ports[nInput]
                                                              : tagFileItem::kPortIgnored;
    };
    std::map<std::wstring, const tagFileItem*> firstOfDevice;
    for (size_t i = 0; i < items.size(); ++i) {
        const tagFileItem& item = items[i];
        const auto known = firstOfDevice.find(item.m_strDevID.StdString());
        if (known == firstOfDevice.end()) {
            firstOfDevice.emplace(item.m_strDevID.StdString(), &item);
            continue;
        }
        // Comparing with the device's first item is enough, since all must share its pattern of
        // ignored inputs. After a first item with -1,1, an item with -1,0 passes, but 0,1 is a
        // conflict at input 0.
        for (int nInput = 0; nInput < tagFileItem::kDialogInputs; ++nInput) {
            const bool bIgnoredHere = condition(item, nInput) == tagFileItem::kPortIgnored;
            const bool bIgnoredThere =
                condition(*known->second, nInput) == tagFileItem::kPortIgnored;
            if (bIgnoredHere != bIgnoredThere) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}
