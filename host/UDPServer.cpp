/*
 * Hands out the installed scan server, or for null a default one that keeps the work mode in a
 * flag. The pointer is atomic, the flag is not.
 */
#include "host/UDPServer.h"

#include <atomic>

namespace {

CUDPServer g_default;
std::atomic<CUDPServer*> g_installed{nullptr};

}  // namespace

CUDPServer* CUDPServer::GetInstance() {
    CUDPServer* pServer = g_installed.load(std::memory_order_acquire);
    return pServer != nullptr ? pServer : &g_default;
}

void CUDPServer::SetInstance(CUDPServer* pServer) {
    g_installed.store(pServer, std::memory_order_release);
}

void CUDPServer::SetWorkMode(bool bWork) {
    m_bWork = bWork;
}

bool CUDPServer::GetWorkMode() const {
    return m_bWork;
}
