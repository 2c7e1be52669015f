#include "console/ConsoleHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

using Clock = std::chrono::steady_clock;

thread_local CConsoleHttp::SConnection* CConsoleHttp::t_connection = nullptr;

namespace {

// The largest request header taken: a browser's is a few hundred bytes (the page sends no
// cookies), a script's smaller still.
constexpr size_t kHeaderBytes = 16 * 1024;
constexpr int kWatchMs = 50;  // how often the waiting room looks at the deadlines

// "ADDRESS" and port of a socket address, IPv4 or IPv6.
void DescribeAddress(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

void PeerOf(socket_t sock, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = 0;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        DescribeAddress(address, ip, port);
    }
}

// Milliseconds from now until `deadline`, at least 0 and at most `cap`.
int MsUntil(Clock::time_point deadline, int cap) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, cap));
}

bool WaitFor(socket_t sock, short events, int ms) {
    pollfd entry{sock, events, 0};
    int ready;
    do {
        ready = poll(&entry, 1, ms);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The library hands each accepted connection to its task queue: this one takes it at once on
// the accepting thread, which only puts it into the waiting room.
class CAtOnce final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

}  // namespace

struct CConsoleHttp::SConnection {
    SConnection(socket_t sock, Clock::time_point until) : socket(sock), deadline(until) {
        int port = 0;
        PeerOf(sock, address, port);
    }
    ~SConnection() {
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
    }
    SConnection(const SConnection&) = delete;
    SConnection& operator=(const SConnection&) = delete;

    const socket_t socket;
    std::string address;  // the peer's address, without the port
    Clock::time_point deadline;
    bool trusted = false;
    bool begun = false;   // the awaited request's first bytes have come
    bool ending = false;  // the current answer is the last
    size_t requests = 0;
    bool counted = false;  // in m_untrustedOrder and m_untrusted
    std::list<SConnection*>::iterator order;
};

// A connection's socket for the request handling, read through a buffer (the header parser
// reads a byte at a time). While the connection is untrusted every wait ends at its deadline.
class CConsoleHttp::CStream final : public httplib::Stream {
public:
    CStream(SConnection& connection, int readMs, int writeMs)
        : m_connection(connection), m_readMs(readMs), m_writeMs(writeMs) {}

    bool is_readable() const override { return m_next < m_end || WaitReadable(); }
    bool is_writable() const override { return WaitFor(m_connection.socket, POLLOUT, m_writeMs); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_next == m_end) {
            if (!WaitReadable()) {
                return -1;
            }
            const ssize_t got = recv(m_connection.socket, m_buffer, sizeof m_buffer, 0);
            if (got <= 0) {
                return got;
            }
            m_next = 0;
            m_end = static_cast<size_t>(got);
        }
        const size_t n = std::min(size, m_end - m_next);
        std::copy_n(m_buffer + m_next, n, ptr);
        m_next += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) {
            return -1;
        }
        return send(m_connection.socket, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        PeerOf(m_connection.socket, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ip.clear();
        port = 0;
        if (getsockname(m_connection.socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            DescribeAddress(address, ip, port);
        }
    }
    socket_t socket() const override { return m_connection.socket; }

    // Bytes of a next request already read from the socket.
    bool Buffered() const { return m_next < m_end; }

private:
    bool WaitReadable() const {
        return WaitFor(m_connection.socket, POLLIN,
                       m_connection.trusted ? m_readMs : MsUntil(m_connection.deadline, m_readMs));
    }

    SConnection& m_connection;
    const int m_readMs;
    const int m_writeMs;
    char m_buffer[4096];
    size_t m_next = 0;
    size_t m_end = 0;
};

CConsoleHttp::CConsoleHttp(SLimits limits) : m_limits(limits) {
    new_task_queue = [] { return new CAtOnce; };
    // Tells a client whose connection ends with this answer: it must not send a next request.
    set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        SConnection* connection = t_connection;
        if (connection == nullptr) {
            return;
        }
        if (res.get_header_value("Connection") == "close") {
            connection->ending = true;
        } else if (!connection->trusted || connection->ending) {
            res.set_header("Connection", "close");
        }
    });
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = m_wake;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake);
    m_watcher = std::thread([this] { Watch(); });
    for (size_t i = 0; i < std::max<size_t>(m_limits.workers, 1); ++i) {
        m_workers.emplace_back([this] { Work(); });
    }
}

CConsoleHttp::~CConsoleHttp() {
    CloseAll();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ending = true;
    }
    m_readyChanged.notify_all();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    m_watcher.join();
    for (std::thread& worker : m_workers) {
        worker.join();
    }
    ::close(m_epoll);
    ::close(m_wake);
}

void CConsoleHttp::TrustCurrentConnection() {
    if (t_connection != nullptr) {
        t_connection->trusted = true;
    }
}

void CConsoleHttp::EndCurrentConnection() {
    if (t_connection != nullptr) {
        t_connection->ending = true;
    }
}

void CConsoleHttp::WidenBacklog() {
    // listen() on a listening socket only changes its backlog.
    ::listen(svr_sock_, SOMAXCONN);
}

void CConsoleHttp::CloseAll() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_closing = true;
    for (SConnection* busy : m_busy) {
        ::shutdown(busy->socket, SHUT_RDWR);
    }
    while (!m_room.empty()) {
        LeaveRoom(m_room.begin()->first);
    }
    m_ready.clear();
}

bool CConsoleHttp::process_and_close_socket(socket_t sock) {
    // An answer is written in pieces (headers, then body; an event's chunk in three): without
    // this, each piece after the first waits for the client's delayed acknowledgement.
    const int noDelay = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    auto connection = std::make_unique<SConnection>(
        sock, Clock::now() + std::chrono::milliseconds(m_limits.headerDeadlineMs));
    std::lock_guard<std::mutex> hold(m_lock);
    return EnterRoom(std::move(connection));
}

bool CConsoleHttp::EnterRoom(Owned connection) {
    if (m_closing) {
        return false;
    }
    SConnection& entering = *connection;
    if (!entering.trusted) {
        PushOutFor(entering.address);
        entering.order = m_untrustedOrder.insert(m_untrustedOrder.end(), &entering);
        entering.counted = true;
        ++m_untrusted[entering.address];
    }
    m_room.emplace(entering.socket, std::move(connection));
    // Edge-triggered: the room hears of each new piece of a request, not again and again of
    // the piece it has looked at and left in the socket.
    epoll_event watch{};
    watch.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    watch.data.fd = entering.socket;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, entering.socket, &watch);
    return true;
}

CConsoleHttp::Owned CConsoleHttp::LeaveRoom(socket_t sock) {
    const auto found = m_room.find(sock);
    if (found == m_room.end()) {
        return nullptr;
    }
    Owned leaving = std::move(found->second);
    m_room.erase(found);
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, sock, nullptr);
    if (leaving->counted) {
        leaving->counted = false;
        m_untrustedOrder.erase(leaving->order);
        const auto count = m_untrusted.find(leaving->address);
        if (--count->second <= 0) {
            m_untrusted.erase(count);
        }
    }
    return leaving;
}

void CConsoleHttp::PushOutFor(const std::string& address) {
    // Only connections waiting without the token are pushed out, the longest waiting first:
    // the token holder's request has long gone to a worker by then.
    const auto mine = m_untrusted.find(address);
    if (mine != m_untrusted.end() && mine->second >= m_limits.untrustedPerAddress) {
        for (SConnection* waiting : m_untrustedOrder) {
            if (waiting->address == address) {
                LeaveRoom(waiting->socket);
                return;
            }
        }
    }
    if (!m_untrustedOrder.empty() &&
        m_untrustedOrder.size() >= static_cast<size_t>(std::max(m_limits.untrustedWaiting, 1))) {
        LeaveRoom(m_untrustedOrder.front()->socket);
    }
}

void CConsoleHttp::Examine(socket_t sock) {
    const auto found = m_room.find(sock);
    if (found == m_room.end()) {
        return;  // pushed out since the event came
    }
    SConnection& connection = *found->second;
    // Looked at, not taken: the worker's parser reads the request from the socket.
    char head[kHeaderBytes];
    const ssize_t got = recv(sock, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    if (got <= 0) {
        LeaveRoom(sock);  // the client left
        return;
    }
    if (memmem(head, static_cast<size_t>(got), "\r\n\r\n", 4) != nullptr) {
        m_ready.push_back(LeaveRoom(sock));
        m_readyChanged.notify_one();
        return;
    }
    if (static_cast<size_t>(got) == sizeof head) {
        static constexpr char kTooLarge[] =
            "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n";
        send(sock, kTooLarge, sizeof kTooLarge - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        LeaveRoom(sock);
        return;
    }
    if (!connection.begun) {
        // A browser opens connections ahead of use: a request that begins just before the
        // deadline gets the deadline once more for its headers instead of being cut in the
        // middle of them. A client slow on purpose still waits only twice as long.
        connection.begun = true;
        const int ms = connection.trusted
                           ? static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000)
                           : m_limits.headerDeadlineMs;
        connection.deadline =
            std::max(connection.deadline, Clock::now() + std::chrono::milliseconds(ms));
    }
}

void CConsoleHttp::Expire() {
    const Clock::time_point now = Clock::now();
    for (auto it = m_room.begin(); it != m_room.end();) {
        const socket_t sock = it->first;
        const bool late = it->second->deadline <= now;
        ++it;
        if (late) {
            LeaveRoom(sock);
        }
    }
}

void CConsoleHttp::Watch() {
    epoll_event events[64];
    Clock::time_point looked = Clock::now();
    for (;;) {
        const int n = epoll_wait(m_epoll, events, 64, kWatchMs);
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_ending) {
            return;
        }
        for (int i = 0; i < n; ++i) {
            if (events[i].data.fd == m_wake) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof count);
            } else {
                Examine(events[i].data.fd);
            }
        }
        if (Clock::now() - looked >= std::chrono::milliseconds(kWatchMs)) {
            Expire();
            looked = Clock::now();
        }
    }
}

void CConsoleHttp::Work() {
    for (;;) {
        Owned connection;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_readyChanged.wait(hold, [this] { return m_ending || !m_ready.empty(); });
            if (m_ready.empty()) {
                return;
            }
            connection = std::move(m_ready.front());
            m_ready.pop_front();
            m_busy.insert(connection.get());
        }
        const bool open = Serve(*connection);
        std::lock_guard<std::mutex> hold(m_lock);
        m_busy.erase(connection.get());
        if (open) {
            connection->deadline = Clock::now() + std::chrono::milliseconds(m_limits.keepAliveMs);
            connection->begun = false;
            EnterRoom(std::move(connection));
        }
        connection.reset();  // closes it, unless the room took it
    }
}

bool CConsoleHttp::Serve(SConnection& connection) {
    t_connection = &connection;
    CStream stream(connection,
                   static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                   static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
    bool open = false;
    for (;;) {
        const bool last = ++connection.requests >= m_limits.requestsPerConnection;
        bool closed = false;
        const bool served = process_request(stream, last, closed, nullptr);
        // A connection without the token carries one request; a refused request ends its
        // connection too.
        if (!served || closed || last || !connection.trusted || connection.ending) {
            break;
        }
        if (!stream.Buffered()) {
            open = true;  // the next request waits in the room
            break;
        }
    }
    t_connection = nullptr;
    return open;
}
