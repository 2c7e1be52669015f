#include "console/ConsoleHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

using Clock = std::chrono::steady_clock;

thread_local CConsoleHttp* CConsoleHttp::t_server = nullptr;
thread_local CConsoleHttp::SConnection* CConsoleHttp::t_connection = nullptr;

namespace {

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

}  // namespace

// A connection's socket for the request handling, read through a buffer (the header parser
// reads a byte at a time). While the connection is untrusted every wait ends at its deadline.
class CConsoleHttp::CStream final : public httplib::Stream {
public:
    CStream(CConsoleHttp& server, SConnection& connection, int readTimeoutMs, int writeTimeoutMs)
        : m_server(server),
          m_connection(connection),
          m_readMs(readTimeoutMs),
          m_writeMs(writeTimeoutMs) {}

    bool is_readable() const override { return m_next < m_end || WaitReadable(ReadWaitMs()); }
    bool is_writable() const override { return WaitFor(m_connection.socket, POLLOUT, m_writeMs); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_next == m_end) {
            if (!WaitReadable(ReadWaitMs())) {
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

    // Waits up to `ms` for the next request to begin. False when none came (or the
    // connection ended, or was pushed out).
    bool WaitForRequest(int ms) const { return m_next < m_end || WaitReadable(ms); }

private:
    // Waits for data; an untrusted connection that has to wait counts against its address.
    bool WaitReadable(int ms) const {
        if (WaitFor(m_connection.socket, POLLIN, 0)) {
            return true;
        }
        if (!m_connection.trusted) {
            m_server.BeginWaiting(m_connection);
        }
        return WaitFor(m_connection.socket, POLLIN, ms);
    }

    int ReadWaitMs() const {
        return m_connection.trusted ? m_readMs : MsUntil(m_connection.deadline, m_readMs);
    }

    CConsoleHttp& m_server;
    SConnection& m_connection;
    const int m_readMs;
    const int m_writeMs;
    char m_buffer[4096];
    size_t m_next = 0;
    size_t m_end = 0;
};

CConsoleHttp::CConsoleHttp(SLimits limits) : m_limits(limits) {}

void CConsoleHttp::TrustCurrentConnection() {
    if (t_server != nullptr && t_connection != nullptr) {
        t_server->Trust(*t_connection);
    }
}

void CConsoleHttp::Trust(SConnection& connection) {
    std::lock_guard<std::mutex> hold(m_lock);
    StopCounting(connection);
    connection.trusted = true;
}

bool CConsoleHttp::Register(SConnection& connection) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_closing) {
        return false;
    }
    m_open.push_back(&connection);
    return true;
}

void CConsoleHttp::BeginWaiting(SConnection& connection) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (connection.trusted || connection.waiting || connection.pushedOut) {
        return;
    }
    // Only a connection that waits for its headers holds anything: the one of this address
    // that has waited longest makes room, so clients that keep connections waiting on
    // purpose cannot lock out the station's own page.
    int& waiting = m_untrusted[connection.address];
    if (waiting >= m_limits.untrustedPerAddress) {
        for (SConnection* open : m_waiting) {
            if (open->address == connection.address) {
                open->pushedOut = true;
                ::shutdown(open->socket, SHUT_RDWR);
                StopCounting(*open);
                break;
            }
        }
    }
    ++waiting;
    connection.waiting = true;
    m_waiting.push_back(&connection);
}

void CConsoleHttp::StopCounting(SConnection& connection) {
    if (!connection.waiting) {
        return;
    }
    connection.waiting = false;
    m_waiting.remove(&connection);
    if (--m_untrusted[connection.address] <= 0) {
        m_untrusted.erase(connection.address);
    }
}

void CConsoleHttp::Unregister(SConnection& connection) {
    std::lock_guard<std::mutex> hold(m_lock);
    StopCounting(connection);
    m_open.remove(&connection);
}

void CConsoleHttp::WidenBacklog() {
    // listen() on a listening socket only changes its backlog.
    ::listen(svr_sock_, SOMAXCONN);
}

void CConsoleHttp::CloseAll() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_closing = true;
    for (SConnection* open : m_open) {
        ::shutdown(open->socket, SHUT_RDWR);
    }
}

bool CConsoleHttp::process_and_close_socket(socket_t sock) {
    // An answer is written in pieces (headers, then body; an event's chunk in three): without
    // this, each piece after the first waits for the client's delayed acknowledgement.
    const int noDelay = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    SConnection connection{
        sock, {}, Clock::now() + std::chrono::milliseconds(m_limits.headerDeadlineMs)};
    int port = 0;
    PeerOf(sock, connection.address, port);
    bool served = false;
    if (Register(connection)) {
        CStream stream(*this, connection,
                       static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                       static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
        t_server = this;
        t_connection = &connection;
        for (size_t left = m_limits.requestsPerConnection; left > 0; --left) {
            const int wait = connection.trusted
                                 ? m_limits.keepAliveMs
                                 : MsUntil(connection.deadline, m_limits.headerDeadlineMs);
            if (!stream.WaitForRequest(wait)) {
                break;
            }
            // A browser opens connections ahead of use: a request that begins just before the
            // deadline gets the deadline once more for its headers instead of being cut in the
            // middle of them. A client slow on purpose still holds the connection only twice
            // as long.
            if (!connection.trusted) {
                connection.deadline =
                    std::max(connection.deadline,
                             Clock::now() + std::chrono::milliseconds(m_limits.headerDeadlineMs));
            }
            bool closed = false;
            served = process_request(stream, left == 1, closed, nullptr);
            // A request refused for want of the token ends its connection too.
            if (!served || closed || !connection.trusted) {
                break;
            }
        }
        t_connection = nullptr;
        t_server = nullptr;
        Unregister(connection);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}
