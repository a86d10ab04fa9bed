#include "sim/app/serve/gate.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

#include "sim/app/serve/input.h"
#include "sim/core/text.h"

namespace vek2sim {

using namespace gate_limits;
using Clock = std::chrono::steady_clock;

namespace {

/// The most that a request may have brought in before it is refused, bytes.
constexpr std::size_t MAX_REQUEST_BYTES = MAX_HEAD_BYTES + MAX_BODY_BYTES + MAX_FRAMING_BYTES;

// The library's accept loop hands each connection to its task queue; this one runs the task
// at once on the accept loop's thread, where the gate takes the connection in a moment.
class RunAtOnce : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

const char* reason_phrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 417:
            return "Expectation Failed";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        default:
            return "Service Unavailable";
    }
}

// Sends what the socket takes now, without waiting: the gate's answers are small.
void send_now(int fd, const std::string& data) {
    (void)!::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::string refusal(int status, const std::string& message) {
    const std::string body = error_reply(status, message).body;
    return "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\n" +
           (status == 503 ? "Retry-After: 1\r\n" : "") + "Connection: close\r\n\r\n" + body;
}

// The numeric address and port of a socket's peer (or its own end): an IPv4 address that came
// in on an IPv6 socket is named as IPv4, so that a client has one name.
void address_of(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int got = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                         : getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
    if (got != 0 || getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, service,
                                sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        ip.clear();
        port = 0;
        return;
    }
    ip = host;
    if (ip.rfind("::ffff:", 0) == 0 && ip.find('.') != std::string::npos) ip = ip.substr(7);
    port = std::atoi(service);
}

// The request as the gate has read it, for the library to route: it reads from memory and
// writes to the socket, each write within WRITE_DEADLINE, and gives up when the server closes.
class ReadStream : public httplib::Stream {
public:
    ReadStream(int fd, std::string request, const std::atomic<bool>& closing)
        : fd_(fd), data_(std::move(request)), closing_(closing) {}

    bool is_readable() const override { return at_ < data_.size(); }
    bool is_writable() const override {
        if (closing_) return false;
        char byte;
        const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, data_.size() - at_);
        std::memcpy(ptr, data_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        const auto end = Clock::now() + WRITE_DEADLINE;
        size_t done = 0;
        while (done < size) {
            if (closing_) return -1;
            const ssize_t n = ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            const auto now = Clock::now();
            if (now >= end) return -1;
            // In slices, so that a close is seen within a tenth of a second.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 100)));
        }
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address_of(fd_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address_of(fd_, false, ip, port);
    }
    socket_t socket() const override { return fd_; }

private:
    int fd_;
    std::string data_;
    size_t at_ = 0;
    const std::atomic<bool>& closing_;
};

/// How far a request has come in.
enum class Parse { MORE, WHOLE, REFUSED };

}  // namespace

/// A connection whose request is coming in, or that lingers after a refusal.
struct GatedServer::Connection {
    int fd;
    std::string client;
    Clock::time_point deadline;
    bool lingering = false;
    std::size_t lingered = 0;
    std::string in;            // what has come in
    std::size_t searched = 0;  // how far the end of the head has been looked for
    std::size_t body_at = 0;   // where the body starts; 0 while the head is not whole
    bool chunked = false;
    std::size_t length = 0;  // the Content-Length
    std::string head;        // the head for the library, without its framing lines
    std::string body;        // the body, its chunks joined
    int status = 0;          // a refusal's status and message
    std::string message;
};

/// A request that has come in whole, for a worker.
struct GatedServer::Ready {
    int fd;
    std::string client;
    std::string request;
};

namespace {

// Reads the head of `c` once it has come in: the header lines the library gets, and the body's
// framing. Content-Length and Transfer-Encoding are read here alone (both at once, or either
// twice, is refused: two readings of one body), and the library is given the body joined with
// a Content-Length of its own.
Parse read_head(GatedServer::Connection& c, std::size_t end) {
    auto refuse = [&](int status, std::string message) {
        c.status = status;
        c.message = std::move(message);
        return Parse::REFUSED;
    };
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= end;) {
        std::size_t eol = c.in.find("\r\n", at);
        if (eol == std::string::npos || eol > end) eol = end;
        lines.push_back(c.in.substr(at, eol - at));
        at = eol + 2;
    }
    if (lines.size() - 1 > MAX_HEADER_LINES)
        return refuse(
            431, "a request has at most " + std::to_string(MAX_HEADER_LINES) + " header lines");
    for (const std::string& line : lines)
        for (unsigned char ch : line)
            if ((ch < 0x20 && ch != '\t') || ch == 0x7f)
                return refuse(400, "the request's head holds a control character");
    if (lines[0].empty() || lines[0][0] == ' ') return refuse(400, "no request line");
    int lengths = 0, encodings = 0;
    std::string encoding, expect;
    c.head = lines[0] + "\r\n";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t colon = line.find(':');
        if (line[0] == ' ' || line[0] == '\t' || colon == std::string::npos || colon == 0 ||
            line.find_first_of(" \t") < colon)
            return refuse(400, "a header line is not NAME: VALUE");
        const std::string name = line.substr(0, colon);
        const std::string value = trim(line.substr(colon + 1));
        if (iequals(name, "Content-Length")) {
            ++lengths;
            if (value.empty() || value.size() > 18 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                return refuse(400, "Content-Length is not a number of bytes");
            c.length = std::stoull(value);
        } else if (iequals(name, "Transfer-Encoding")) {
            ++encodings;
            encoding = value;
        } else if (iequals(name, "Expect")) {
            expect = value;
        } else {
            if (iequals(name, "Content-Encoding") && !iequals(value, "identity"))
                return refuse(415, "a request body is read as it is sent, not encoded");
            c.head += line + "\r\n";
        }
    }
    if (lengths > 0 && encodings > 0)
        return refuse(400, "a request with both Content-Length and Transfer-Encoding");
    if (lengths > 1) return refuse(400, "a request with more than one Content-Length");
    if (encodings > 1 || (encodings == 1 && !iequals(encoding, "chunked")))
        return refuse(501, "of transfer encodings only chunked is read");
    c.chunked = encodings == 1;
    if (c.length > MAX_BODY_BYTES)
        return refuse(413,
                      "a request body is at most " + std::to_string(MAX_BODY_BYTES) + " bytes");
    if (!expect.empty()) {
        if (!iequals(expect, "100-continue")) return refuse(417, "only 100-continue is met");
        if (c.chunked || c.length > 0) send_now(c.fd, "HTTP/1.1 100 Continue\r\n\r\n");
    }
    c.body_at = end + 4;
    return Parse::MORE;
}

// Joins the chunks of a chunked body that has come in up to now: WHOLE once its last chunk and
// trailers are in (the trailers are dropped).
Parse read_chunks(GatedServer::Connection& c) {
    auto refuse = [&](int status, std::string message) {
        c.status = status;
        c.message = std::move(message);
        return Parse::REFUSED;
    };
    c.body.clear();
    std::size_t at = c.body_at;
    bool last = false;
    while (true) {
        const std::size_t eol = c.in.find("\r\n", at);
        if (eol == std::string::npos) return Parse::MORE;
        const std::string line = c.in.substr(at, eol - at);
        at = eol + 2;
        if (last) {
            if (line.empty()) return Parse::WHOLE;
            continue;  // a trailer line
        }
        std::size_t size = 0, digits = 0;
        for (; digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]));
             ++digits) {
            if (digits == 8) break;
            const char ch = line[digits];
            size =
                size * 16 + static_cast<std::size_t>(ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10);
        }
        if (digits == 8 && line.size() > 8 && std::isxdigit(static_cast<unsigned char>(line[8])))
            return refuse(413,
                          "a request body is at most " + std::to_string(MAX_BODY_BYTES) + " bytes");
        const std::string rest = trim(line.substr(digits));
        if (digits == 0 || (!rest.empty() && rest[0] != ';'))
            return refuse(400, "a chunk's size is not a hexadecimal number");
        if (size == 0) {
            last = true;
            continue;
        }
        if (c.body.size() + size > MAX_BODY_BYTES)
            return refuse(413,
                          "a request body is at most " + std::to_string(MAX_BODY_BYTES) + " bytes");
        if (c.in.size() < at + size + 2) return Parse::MORE;
        if (c.in.compare(at + size, 2, "\r\n") != 0)
            return refuse(400, "a chunk does not end where its size says");
        c.body.append(c.in, at, size);
        at += size + 2;
    }
}

// How far the request of `c` has come in, reading its head once it is whole.
Parse parse(GatedServer::Connection& c) {
    if (c.body_at == 0) {
        const std::size_t from = c.searched >= 3 ? c.searched - 3 : 0;
        const std::size_t end = c.in.find("\r\n\r\n", from);
        if (end == std::string::npos || end + 4 > MAX_HEAD_BYTES) {
            c.searched = c.in.size();
            if (c.in.size() < MAX_HEAD_BYTES && end == std::string::npos) return Parse::MORE;
            c.status = 431;
            c.message = "a request's head is at most " + std::to_string(MAX_HEAD_BYTES) + " bytes";
            return Parse::REFUSED;
        }
        if (read_head(c, end) == Parse::REFUSED) return Parse::REFUSED;
    }
    Parse got = Parse::MORE;
    if (c.chunked) {
        got = read_chunks(c);
    } else if (c.in.size() >= c.body_at + c.length) {
        c.body = c.in.substr(c.body_at, c.length);
        got = Parse::WHOLE;
    }
    if (got == Parse::MORE && c.in.size() - c.body_at > MAX_BODY_BYTES + MAX_FRAMING_BYTES) {
        c.status = 413;
        c.message = "a request body is at most " + std::to_string(MAX_BODY_BYTES) + " bytes";
        return Parse::REFUSED;
    }
    return got;
}

}  // namespace

GatedServer::GatedServer(int workers) {
    new_task_queue = [] { return new RunAtOnce; };
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wake_read_ = fds[0];
        wake_write_ = fds[1];
    }
    gate_ = std::thread([this] { read_requests(); });
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { carry_out(); });
}

GatedServer::~GatedServer() {
    close();
}

void GatedServer::widen_backlog() {
    const socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET) ::listen(sock, LISTEN_BACKLOG);
}

void GatedServer::close() {
    // The library's own stop() does nothing before its accept loop has begun; closing the
    // listening socket ends that loop whenever it begins.
    const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ && workers_.empty() && !gate_.joinable()) return;
        stopping_ = true;
    }
    closing_ = true;
    wake();
    ready_came_.notify_all();
    if (gate_.joinable()) gate_.join();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : incoming_) ::close(c->fd);
    for (auto& r : ready_) ::close(r->fd);
    incoming_.clear();
    ready_.clear();
    if (wake_read_ >= 0) ::close(wake_read_);
    if (wake_write_ >= 0) ::close(wake_write_);
    wake_read_ = wake_write_ = -1;
}

bool GatedServer::process_and_close_socket(socket_t sock) {
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    auto c = std::make_unique<Connection>();
    c->fd = sock;
    int port = 0;
    address_of(sock, true, c->client, port);
    c->deadline = Clock::now() + REQUEST_DEADLINE;
    std::string refused;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            refused = "the simulator is stopping";
        } else if (open_ >= MAX_CONNECTIONS) {
            refused = "too many connections are open";
        } else if (per_client_[c->client] >= MAX_CONNECTIONS_PER_CLIENT) {
            refused = "too many connections are open from this address";
        } else {
            ++open_;
            ++per_client_[c->client];
            incoming_.push_back(std::move(c));
        }
        if (!refused.empty() && per_client_[c->client] == 0) per_client_.erase(c->client);
    }
    if (!refused.empty()) {
        send_now(sock, refusal(503, refused));
        ::close(sock);
        return false;
    }
    wake();
    return true;
}

void GatedServer::wake() {
    if (wake_write_ >= 0) (void)!::write(wake_write_, "", 1);
}

void GatedServer::release(const std::string& client) {
    std::lock_guard<std::mutex> lock(mutex_);
    --open_;
    if (--per_client_[client] <= 0) per_client_.erase(client);
}

void GatedServer::refuse(Connection& c, int status, const std::string& message) {
    send_now(c.fd, refusal(status, message));
    ::shutdown(c.fd, SHUT_WR);
    c.lingering = true;
    c.deadline = Clock::now() + LINGER;
    std::string().swap(c.in);
    std::string().swap(c.body);
    std::string().swap(c.head);
}

// Takes what has come in on `c` (or its deadline); false once the connection is closed or its
// request has gone on to a worker.
bool GatedServer::step(Connection& c, Clock::time_point now) {
    char buffer[16 * 1024];
    auto finish = [&] {
        ::close(c.fd);
        release(c.client);
        return false;
    };
    if (c.lingering) {
        while (true) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                c.lingered += static_cast<size_t>(n);
                if (c.lingered > LINGER_BYTES) return finish();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return finish();
            break;
        }
        return now < c.deadline ? true : finish();
    }
    // Never more than one byte past the most a request may bring, so that going over is seen.
    const size_t room = MAX_REQUEST_BYTES + 1 - std::min(c.in.size(), MAX_REQUEST_BYTES);
    const ssize_t n = ::recv(c.fd, buffer, std::min(room, sizeof buffer), MSG_DONTWAIT);
    if (n == 0) return finish();  // the client went away
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return finish();
    if (n > 0) c.in.append(buffer, static_cast<size_t>(n));
    switch (parse(c)) {
        case Parse::REFUSED:
            refuse(c, c.status, c.message);
            return true;
        case Parse::WHOLE: {
            auto r = std::make_unique<Ready>();
            r->fd = c.fd;
            r->client = c.client;
            r->request =
                c.head + "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
            std::lock_guard<std::mutex> lock(mutex_);
            ready_.push_back(std::move(r));
            ready_came_.notify_one();
            return false;
        }
        case Parse::MORE:
            break;
    }
    if (now < c.deadline) return true;
    if (c.in.empty()) return finish();  // a connection opened and never used
    refuse(c, 408,
           "a request comes in whole within " +
               std::to_string(std::chrono::seconds(REQUEST_DEADLINE).count()) + " s");
    return true;
}

void GatedServer::read_requests() {
    std::vector<std::unique_ptr<Connection>> open;
    std::vector<pollfd> polled;
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
            for (auto& c : incoming_) open.push_back(std::move(c));
            incoming_.clear();
        }
        auto now = Clock::now();
        auto wait = std::chrono::milliseconds(1000);
        polled.assign(1, pollfd{wake_read_, POLLIN, 0});
        for (const auto& c : open) {
            polled.push_back(pollfd{c->fd, POLLIN, 0});
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(c->deadline - now);
            wait = std::max(std::chrono::milliseconds(0),
                            std::min(wait, left + std::chrono::milliseconds(1)));
        }
        ::poll(polled.data(), polled.size(), static_cast<int>(wait.count()));
        if (polled[0].revents & POLLIN) {
            char drain[64];
            while (::read(wake_read_, drain, sizeof drain) > 0) {
            }
        }
        now = Clock::now();
        std::vector<std::unique_ptr<Connection>> kept;
        for (size_t i = 0; i < open.size(); ++i) {
            Connection& c = *open[i];
            const bool due = polled[i + 1].revents != 0 || now >= c.deadline;
            if (!due || step(c, now)) kept.push_back(std::move(open[i]));
        }
        open = std::move(kept);
    }
    for (auto& c : open) {
        ::close(c->fd);
        release(c->client);
    }
}

void GatedServer::carry_out() {
    while (true) {
        std::unique_ptr<Ready> r;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_came_.wait(lock, [&] { return stopping_ || !ready_.empty(); });
            if (stopping_) return;
            r = std::move(ready_.front());
            ready_.pop_front();
        }
        ReadStream stream(r->fd, std::move(r->request), closing_);
        bool closed = false;
        process_request(stream, true, closed, nullptr);
        ::close(r->fd);
        release(r->client);
    }
}

}  // namespace vek2sim
