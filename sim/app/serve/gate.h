// serve's gate: every connection passes it before the HTTP library sees a byte of it. One thread
// reads the requests of every connection at once, each under a deadline and within its limits,
// and only a request that has come in whole (its head and its body, chunked or not) goes on to
// a worker thread, where the library routes it from memory and writes the answer. A client that
// sends slowly, or far too much, holds no worker and no more than its limits' worth of memory.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vek2sim {

/// The limits that the gate holds every connection to.
namespace gate_limits {
/// The request line and its header lines with their line ends, bytes; more is answered 431.
constexpr std::size_t MAX_HEAD_BYTES = 16 * 1024;
/// Header lines of a request; more is answered 431.
constexpr std::size_t MAX_HEADER_LINES = 100;
/// A request's body, bytes, after its chunks are joined; more is answered 413.
constexpr std::size_t MAX_BODY_BYTES = 4096;
/// What chunked framing (size lines, extensions, trailers) may add to the body, bytes.
constexpr std::size_t MAX_FRAMING_BYTES = 4096;
/// From the connection's accept to the last byte of its request; then 408 and closed.
constexpr auto REQUEST_DEADLINE = std::chrono::seconds(5);
/// How long one write of an answer (its head, its body, a frame of a stream) may take.
constexpr auto WRITE_DEADLINE = std::chrono::seconds(10);
/// Connections open at once from one address, and in all; more are answered 503 at once.
constexpr int MAX_CONNECTIONS_PER_CLIENT = 16;
constexpr int MAX_CONNECTIONS = 64;
/// After a refusal, how long and how much of the rest of a request is read and dropped, so
/// that the client sees the answer before the connection closes.
constexpr auto LINGER = std::chrono::seconds(1);
constexpr std::size_t LINGER_BYTES = 64 * 1024;
/// The pending connections that the system queues before the gate takes them.
constexpr int LISTEN_BACKLOG = 128;
}  // namespace gate_limits

/// An httplib server whose connections go through the gate. Set up its routes as for any
/// httplib::Server; bind it, run listen_after_bind() on a thread of its own, and end with
/// close(), which returns within a second whatever the clients do.
class GatedServer : public httplib::Server {
public:
    /// `workers` threads carry out the requests that have come in whole.
    explicit GatedServer(int workers);
    ~GatedServer() override;
    GatedServer(const GatedServer&) = delete;
    GatedServer& operator=(const GatedServer&) = delete;

    /// Makes the system queue more pending connections than the library's five (after a bind).
    void widen_backlog();
    /// Stops accepting, closes every connection whose request is still coming in, ends the
    /// answers being written and joins the threads. Once listen_after_bind() has returned, the
    /// server is at rest.
    void close();

    /// A connection whose request is coming in, and a request that has come in whole (the
    /// gate's own records).
    struct Connection;
    struct Ready;

private:
    // Called by the library's accept loop (through a task queue that runs it at once) for each
    // connection: the gate takes it, or answers 503 when too many are open.
    bool process_and_close_socket(socket_t sock) override;

    void read_requests();  // the gate's thread
    void carry_out();      // a worker's thread
    bool step(Connection& c, std::chrono::steady_clock::time_point now);
    void refuse(Connection& c, int status, const std::string& message);
    void release(const std::string& client);
    void wake();

    std::mutex mutex_;
    std::condition_variable ready_came_;
    bool stopping_ = false;
    std::atomic<bool> closing_{false};      // answers being written give up
    int wake_read_ = -1, wake_write_ = -1;  // a pipe that wakes the gate's poll
    std::map<std::string, int> per_client_;
    int open_ = 0;
    std::vector<std::unique_ptr<Connection>> incoming_;  // taken, not yet polled
    std::deque<std::unique_ptr<Ready>> ready_;           // whole requests for the workers
    std::thread gate_;
    std::vector<std::thread> workers_;
};

}  // namespace vek2sim
