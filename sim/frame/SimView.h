// The view of a simulated document: a child window of the frame's window (none while the frame
// has no window) that counts the repaints the library asks for and draws its document on
// request (sim/documents/SimDocRender.h), which is what the console shows.
#pragma once

#include <mutex>
#include <string>

#include "host/BaseView.h"

namespace sim {

class CSimDoc;

class CSimView : public CBaseView {
public:
    explicit CSimView(CSimDoc* pDoc) : m_pDoc(pDoc) {}

    void RefreashView() override;
    void PaintWindow(int nMode) override;
    CBaseDoc* GetBaseDoc() override;
    bool HasSelection() override;

    // Repaints asked for so far (RefreashView and PaintWindow).
    int GetRepaintCount() const;
    // The document drawn as PNG bytes; fieldSize <= 0 draws no field.
    std::string RenderPng(double fieldSize, int width, int height);

private:
    CSimDoc* const m_pDoc;
    mutable std::mutex m_mutex;
    int m_nRepaints = 0;
};

}  // namespace sim
