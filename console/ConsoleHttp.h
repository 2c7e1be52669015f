#pragma once
// cpp-httplib's server with connections of the console's own, so that clients slow on purpose
// cannot hold the station, however many addresses they come from. No thread waits for a
// client: a connection waits in a waiting room (one thread watching every socket) until a
// whole request header has arrived, and only then goes to a worker, which answers it without
// waiting for the client. A connection that has not shown the station's token must send its
// headers within a short deadline; only so many of them wait at a time, per address and over
// all addresses (one more pushes out the one that has waited longest, so the token holder,
// whose request arrives whole at once, always gets in). Stopping closes every connection at
// once instead of waiting for each client.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CConsoleHttp : public httplib::Server {
public:
    struct SLimits {
        int headerDeadlineMs = 2000;  // from accepting to the first request's last header
        int untrustedPerAddress = 8;  // connections of one address waiting without the token
        int untrustedWaiting = 256;   // connections waiting without the token, all addresses
        int keepAliveMs = 5000;       // a trusted connection's wait for its next request
        size_t requestsPerConnection = 1000;
        size_t workers = 24;  // threads answering requests (an event stream holds one)
    };

    explicit CConsoleHttp(SLimits limits);
    ~CConsoleHttp() override;

    CConsoleHttp(const CConsoleHttp&) = delete;
    CConsoleHttp& operator=(const CConsoleHttp&) = delete;

    // Call from a handler: the connection the request came on carries the station's token, so
    // it is its holder's from now on (kept for a next request, no header deadline).
    static void TrustCurrentConnection();
    // Call from a handler: the connection ends with this answer, and nothing more of it is
    // read (the rest of a refused request's body stays unread).
    static void EndCurrentConnection();

    // Call after binding: lets the system queue a burst of connections (a page opens several
    // at once) instead of the library's five, beyond which a client waits a second to retry.
    void WidenBacklog();

    // Ends every open connection at once and refuses the ones accepted later. Call before
    // stop(), so that no worker waits for a client.
    void CloseAll();

private:
    struct SConnection;
    class CStream;
    using Owned = std::unique_ptr<SConnection>;

    // On the library's accepting thread: the new connection goes to the waiting room.
    bool process_and_close_socket(socket_t sock) override;

    void Watch();  // the waiting room's thread
    void Work();   // a worker's thread
    // Answers the requests that have arrived on a connection; true when it stays open.
    bool Serve(SConnection& connection);
    // Under m_lock: into the waiting room (false when the server is closing).
    bool EnterRoom(Owned connection);
    // Under m_lock: out of the waiting room, nothing when it is not there.
    Owned LeaveRoom(socket_t sock);
    // Under m_lock: a new untrusted connection makes room under the limits.
    void PushOutFor(const std::string& address);
    // Under m_lock: looks at what a waiting connection has sent.
    void Examine(socket_t sock);
    // Under m_lock: ends waiting connections past their deadline.
    void Expire();

    const SLimits m_limits;
    int m_epoll = -1;
    int m_wake = -1;  // an eventfd that ends the waiting room's wait
    std::mutex m_lock;
    std::condition_variable m_readyChanged;
    std::map<socket_t, Owned> m_room;          // waiting connections by socket
    std::list<SConnection*> m_untrustedOrder;  // the untrusted of m_room, oldest first
    std::map<std::string, int> m_untrusted;    // untrusted waiting connections per address
    std::deque<Owned> m_ready;                 // whole request headers, for the workers
    std::set<SConnection*> m_busy;             // with a worker
    bool m_closing = false;
    bool m_ending = false;  // the threads end
    std::thread m_watcher;
    std::vector<std::thread> m_workers;

    static thread_local SConnection* t_connection;
};
