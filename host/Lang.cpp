/*
 * Hands out the installed language service, or the pass-through one for null; the release store
 * and acquire load let threads swap it.
 */
#include "host/Lang.h"

#include <atomic>

namespace {

CLang g_passThrough;
std::atomic<CLang*> g_installed{nullptr};

}  // namespace

CLang* CLang::Instance() {
    CLang* pLang = g_installed.load(std::memory_order_acquire);
    return pLang != nullptr ? pLang : &g_passThrough;
}

void CLang::SetInstance(CLang* pLang) {
    g_installed.store(pLang, std::memory_order_release);
}

CString CLang::GetString(const CString& strKey) {
    return strKey;
}
