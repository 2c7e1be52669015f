#include "host/BaseFrame.h"

#include <atomic>

namespace {

std::atomic<CBaseFrame*> g_mainFrame{nullptr};

}  // namespace

CBaseFrame* CBaseFrame::GetMainFrame() {
    return g_mainFrame.load(std::memory_order_acquire);
}

void CBaseFrame::SetMainFrame(CBaseFrame* pFrame) {
    g_mainFrame.store(pFrame, std::memory_order_release);
}
