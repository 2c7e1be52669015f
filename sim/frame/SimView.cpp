#include "sim/frame/SimView.h"

#include "sim/documents/SimDoc.h"
#include "sim/documents/SimDocRender.h"

namespace sim {

void CSimView::RefreashView() {
    {
        std::lock_guard lock(m_mutex);
        ++m_nRepaints;
    }
    if (GetSafeHwnd())
        Invalidate();
}

void CSimView::PaintWindow(int) {
    RefreashView();
}

CBaseDoc* CSimView::GetBaseDoc() {
    return m_pDoc;
}

bool CSimView::HasSelection() {
    std::vector<CBaseShape*> selected;
    m_pDoc->GetSelShapeArray(selected);
    return !selected.empty();
}

int CSimView::GetRepaintCount() const {
    std::lock_guard lock(m_mutex);
    return m_nRepaints;
}

std::string CSimView::RenderPng(double fieldSize, int width, int height) {
    return RenderDocumentPng(*m_pDoc, fieldSize, width, height);
}

}  // namespace sim
