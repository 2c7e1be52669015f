/*
 * Routes text lookups to the installed service, or to a static fallback that returns the key
 * itself.
 */
#include "host/Lang.h"

#include <atomic>

#include "platform/windows/Wnd.h"

namespace {

CLang g_passThrough;
std::atomic<CLang*> g_installed{nullptr};

}  // namespace

CLang* CLang::Instance() {
    // Loaded once into a local: a second load after the test could return null if
    // SetInstance(nullptr) ran in between.
    CLang* pLang = g_installed.load(std::memory_order_acquire);
    return pLang != nullptr ? pLang : &g_passThrough;
}

void CLang::SetInstance(CLang* pLang) {
    g_installed.store(pLang, std::memory_order_release);
}

CString CLang::GetString(const CString& strKey) {
    return strKey;
}

void SetCaptions(CWnd& wnd, std::span<const tagCaptionKey> captions) {
    CLang* lang = CLang::Instance();
    for (const tagCaptionKey& caption : captions) {
        wnd.SetDlgItemText(caption.nID, lang->GetString(caption.key));
    }
}
