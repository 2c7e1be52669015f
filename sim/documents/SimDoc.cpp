/*
 * Keeps a drawing's shapes, pens, selection and flags in memory between loading and saving. Open
 * splits a leading document-parameter record off the loaded shapes into the pen table and default
 * pen, and SaveTo builds a new record from them. Methods that touch the guarded state take
 * m_mutex, which is not recursive, so they must not call one another while holding it;
 * EditedLocked is the helper meant to run inside the lock. It raises the revision and then tells
 * the listener.
 */
#include "sim/documents/SimDoc.h"

#include "host/DocParam.h"
#include "host/FileUtil.h"
#include "platform/text/Paths.h"
#include "sim/documents/SimDocFile.h"
#include "sim/documents/SimShape.h"

namespace sim {
namespace {

// A document-parameter record carries pens and has nothing to draw, so it must not count in
// selections or bounds.
bool IsDrawn(const CBaseShape* shape) {
    return shape && shape->GetShapeKind() != CBaseShape::kKindDocParam;
}

}  // namespace

CSimDoc::CSimDoc(const CString& strPath, int nDocID, std::vector<tagPenPar> pens, int nDefaultPen)
    : m_strPath(strPath), m_nDocID(nDocID), m_pens(std::move(pens)), m_nDefaultPen(nDefaultPen) {}

// The list holds plain pointers that the document owns; they are freed here.
CSimDoc::~CSimDoc() {
    DeleteShapes(m_shapes);
}

std::unique_ptr<CSimDoc> CSimDoc::Open(const CString& strPath, int nDocID,
                                       const std::vector<tagPenPar>& fallbackPens,
                                       int nFallbackDefaultPen, std::wstring& error) {
    std::vector<CBaseShape*> shapes;
    if (!CFileUtil::LoadOrz(strPath, shapes)) {
        error = L"cannot open " + strPath.StdString();
        return nullptr;
    }
    auto doc = std::make_unique<CSimDoc>(strPath, nDocID, fallbackPens, nFallbackDefaultPen);
    // Only a record at the very front is taken. Its values replace the fallback pens the document
    // was just built with.
    if (!shapes.empty() && shapes.front()->GetShapeKind() == CBaseShape::kKindDocParam) {
        if (auto* param = dynamic_cast<CDocParam*>(shapes.front())) {
            doc->m_pens = param->GetPenList();
            doc->m_nDefaultPen = param->GetDefaultPen();
        }
        // The record leaves the list because SaveTo writes a fresh one; the vector does not own
        // its pointers, so it is deleted by hand.
        delete shapes.front();
        shapes.erase(shapes.begin());
    }
    doc->m_shapes = std::move(shapes);
    return doc;
}

CString CSimDoc::GetTitle() const {
    std::lock_guard lock(m_mutex);
    return PathFileName(m_strPath);
}

CString CSimDoc::GetPathName() const {
    std::lock_guard lock(m_mutex);
    return m_strPath;
}

bool CSimDoc::IsModified() const {
    std::lock_guard lock(m_mutex);
    return m_bModified;
}

void CSimDoc::SetModifiedFlag(bool bModified) {
    std::lock_guard lock(m_mutex);
    m_bModified = bModified;
    EditedLocked();
}

void CSimDoc::SetChangeListener(std::function<void()> onChange) {
    std::lock_guard lock(m_mutex);
    m_onChange = std::move(onChange);
}

void CSimDoc::EditedLocked() {
    // Raised before the listener runs, so a listener that reads Revision, which takes no lock,
    // already sees the new number.
    m_revision.fetch_add(1, std::memory_order_acq_rel);
    if (m_onChange)
        m_onChange();
}

void CSimDoc::SetVarTextChanged(bool bChanged) {
    std::lock_guard lock(m_mutex);
    m_bVarTextChanged = bChanged;
    EditedLocked();
}

bool CSimDoc::IsVarTextChanged() const {
    std::lock_guard lock(m_mutex);
    return m_bVarTextChanged;
}

void CSimDoc::SetPenChanged(bool bChanged) {
    std::lock_guard lock(m_mutex);
    m_bPenChanged = bChanged;
    EditedLocked();
}

bool CSimDoc::IsPenChanged() const {
    std::lock_guard lock(m_mutex);
    return m_bPenChanged;
}

bool CSimDoc::DoFileSave() {
    // GetPathName has released the lock by the time SaveTo takes it.
    return SaveTo(GetPathName());
}

bool CSimDoc::SaveAs(const CString& strPath) {
    if (!SaveTo(strPath))
        return false;
    // The path changes only after the file was written, so a failed save keeps the old one. SaveTo
    // has let go of the lock by now, so it can be taken again.
    std::lock_guard lock(m_mutex);
    m_strPath = strPath;
    EditedLocked();
    return true;
}

bool CSimDoc::SaveTo(const CString& strPath) {
    std::lock_guard lock(m_mutex);
    CDocParam param(static_cast<uint8_t>(m_nDefaultPen), m_pens);
    // The lock is held during the whole write, so no edit through a locking method can fall
    // between writing and clearing the flags. On failure the flags stay set and the document still
    // counts as modified.
    if (!CFileUtil::SaveOrz(strPath, &param, m_shapes))
        return false;
    m_bModified = false;
    m_bVarTextChanged = false;
    m_bPenChanged = false;
    EditedLocked();
    return true;
}

// The handler may delete this document, so no member may be touched after the call.
void CSimDoc::CloseDocument() {
    if (m_onClose)
        m_onClose(this);
}

// Appends to what the caller passes in, without clearing it. The pointers remain the document's.
void CSimDoc::GetSelShapeArray(std::vector<CBaseShape*>& shapes) {
    std::lock_guard lock(m_mutex);
    for (CBaseShape* shape : m_shapes) {
        if (IsDrawn(shape) && shape->IsSelected())
            shapes.push_back(shape);
    }
}

bool CSimDoc::GetShapesRect(RectF& rect, bool bSelectedOnly) {
    std::lock_guard lock(m_mutex);
    bool any = false;
    for (CBaseShape* shape : m_shapes) {
        if (!IsDrawn(shape) || (bSelectedOnly && !shape->IsSelected()))
            continue;
        // The last argument is true for the first rectangle only, when there is no earlier bound
        // to join with.
        rect = UnionRect(rect, shape->GetRectangle(), !any);
        any = true;
    }
    if (!any)
        rect = RectF{};
    return any;
}

void CSimDoc::MoveSelShapes(double dx, double dy, bool bRedraw) {
    // Declared outside the locked block because the redraw comes after it: a handler that reads
    // the document would otherwise wait for a lock its own thread holds.
    bool moved = false;
    {
        std::lock_guard lock(m_mutex);
        for (CBaseShape* shape : m_shapes) {
            auto* own = dynamic_cast<ISimShape*>(shape);
            if (own && shape->IsSelected()) {
                own->Move(dx, dy);
                moved = true;
            }
        }
        if (moved) {
            m_bModified = true;
            EditedLocked();
        }
    }
    if (moved && bRedraw && m_onRedraw)
        m_onRedraw();
}

void CSimDoc::SetSelShapePen(int nPen) {
    std::lock_guard lock(m_mutex);
    for (CBaseShape* shape : m_shapes) {
        auto* own = dynamic_cast<ISimShape*>(shape);
        if (own && shape->IsSelected())
            own->SetPenIndex(nPen);
    }
    EditedLocked();
}

bool CSimDoc::HasVariableContent() const {
    std::lock_guard lock(m_mutex);
    for (const CBaseShape* shape : m_shapes) {
        if (shape->HasVarTextType(1) || shape->HasVarTextType(11))
            return true;
    }
    return false;
}

CBaseShape* CSimDoc::GetCurObject() {
    std::lock_guard lock(m_mutex);
    return m_pCurObject;
}

int CSimDoc::GetDefaultPen() const {
    std::lock_guard lock(m_mutex);
    return m_nDefaultPen;
}

void CSimDoc::SetDefaultPen(int nPen) {
    std::lock_guard lock(m_mutex);
    m_nDefaultPen = nPen;
    EditedLocked();
}

void CSimDoc::AddShape(std::unique_ptr<CBaseShape> shape) {
    std::lock_guard lock(m_mutex);
    // From here the list owns the shape, and the destructor frees it.
    m_shapes.push_back(shape.release());
    EditedLocked();
}

bool CSimDoc::SelectShape(int nIndex, bool bSelect) {
    std::lock_guard lock(m_mutex);
    if (nIndex < 0 || nIndex >= static_cast<int>(m_shapes.size()))
        return false;
    CBaseShape* shape = m_shapes[nIndex];
    auto* own = dynamic_cast<ISimShape*>(shape);
    // A shape that is not an ISimShape cannot be selected here, and gives false like a bad index.
    if (!own)
        return false;
    own->SetSelected(bSelect);
    // Deselecting clears the current object only if it is this shape. After selecting 0 and then
    // 2, shape 2 is current; deselecting 0 keeps it, deselecting 2 leaves none, even if others are
    // still selected.
    if (bSelect) {
        m_pCurObject = shape;
    } else if (m_pCurObject == shape) {
        m_pCurObject = nullptr;
    }
    EditedLocked();
    return true;
}

void CSimDoc::SelectAll(bool bSelect) {
    std::lock_guard lock(m_mutex);
    // Deselecting everything leaves no current object; selecting everything leaves the last
    // selectable shape, as each one overwrites the one before.
    m_pCurObject = nullptr;
    for (CBaseShape* shape : m_shapes) {
        if (auto* own = dynamic_cast<ISimShape*>(shape)) {
            own->SetSelected(bSelect);
            if (bSelect)
                m_pCurObject = shape;
        }
    }
    EditedLocked();
}

}  // namespace sim
