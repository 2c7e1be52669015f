#pragma once
// cpp-httplib's server with connections of the console's own, so that a client that is slow
// on purpose cannot hold the station: a connection that has not shown the station's token
// must send its first request's headers within a short deadline, one address keeps only a few
// such connections waiting for their headers at a time (one more pushes out the one that has
// waited longest, so the token holder, whose request arrives whole, always gets in), and
// stopping closes every connection at once instead of waiting for each client.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <mutex>
#include <string>

class CConsoleHttp : public httplib::Server {
public:
    struct SLimits {
        int headerDeadlineMs = 2000;  // from accepting to the first request's last header
        int untrustedPerAddress = 8;  // connections of one address waiting without the token
        int keepAliveMs = 5000;       // a trusted connection's wait for its next request
        size_t requestsPerConnection = 1000;
    };

    explicit CConsoleHttp(SLimits limits);

    // Call from a handler: the connection the request came on carries the station's token, so
    // it is its holder's from now on (no header deadline, not counted against its address).
    static void TrustCurrentConnection();

    // Call after binding: lets the system queue a burst of connections (a page opens several
    // at once) instead of the library's five, beyond which a client waits a second to retry.
    void WidenBacklog();

    // Ends every open connection at once and refuses the ones accepted later. Call before
    // stop(), so that no pool thread waits for a client.
    void CloseAll();

private:
    struct SConnection {
        socket_t socket;
        std::string address;  // the peer's address, without the port
        std::chrono::steady_clock::time_point deadline;
        bool trusted = false;
        bool waiting = false;    // counted against its address; guarded by m_lock
        bool pushedOut = false;  // guarded by m_lock
    };
    class CStream;

    bool process_and_close_socket(socket_t sock) override;
    bool Register(SConnection& connection);
    void Unregister(SConnection& connection);
    void Trust(SConnection& connection);
    // An untrusted connection is about to wait for more of its request.
    void BeginWaiting(SConnection& connection);
    void StopCounting(SConnection& connection);

    const SLimits m_limits;
    std::mutex m_lock;
    std::list<SConnection*> m_open;          // in the order they were accepted
    std::list<SConnection*> m_waiting;       // in the order they began to wait
    std::map<std::string, int> m_untrusted;  // waiting connections per address
    bool m_closing = false;

    static thread_local CConsoleHttp* t_server;
    static thread_local SConnection* t_connection;
};
