/*
 * Keeps one process-wide opener behind a mutex and forwards each request to it.
 */
#include "host/ExeAttachPrag.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
std::function<bool(const CString&)> g_handler;

}  // namespace

bool ExeAttachPrag(const CString& strFile) {
    std::function<bool(const CString&)> handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Calling a copy after the lock is released lets the opener itself replace the handler
        // without deadlock.
        handler = g_handler;
    }
    return handler ? handler(strFile) : false;
}

void SetExeAttachPragHandler(std::function<bool(const CString&)> handler) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handler = std::move(handler);
}
