#pragma once
// A pretend C64 Ultimate device for tests: an HTTP server on 127.0.0.1 at a
// port of its own choosing, answering each route as scripted, refusing with
// 403 when a password is set and X-Password differs, and able to misbehave in
// the ways a real device or network can. Every request is recorded as it
// arrived (the path exactly as sent).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fake_ultimate {

enum class Behaviour {
    Answer,           // status line, Content-Length, body
    Silent,           // reads the request, never answers
    Drip,             // the whole answer, one byte per `dripEvery`
    ResetMidBody,     // announces the body, sends half of it, resets the connection
    MalformedStatus,  // a status line that is no HTTP
    Huge,             // announces and sends `hugeBytes` bytes of body
    Chunked,          // the body in small chunks
    CloseDelimited,   // no length: the body ends when the connection closes
    NoStatusLine,     // the body alone, as an HTTP/0.9 server answers
    HugeHeader,       // a status line and one header line of 10 MB
};

struct Route {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    Behaviour behaviour = Behaviour::Answer;
    std::chrono::milliseconds dripEvery{1000};
    std::size_t hugeBytes = std::size_t{64} << 20;
};

struct Request {
    std::string method;
    std::string path;  // as it stood in the request line
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // the first header of that name (any case)
    std::optional<std::string> header(const std::string& name) const;
};

class Device {
  public:
    Device();  // listening once constructed
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::string host() const;  // "127.0.0.1:PORT"
    int port() const { return port_; }

    // Unscripted routes answer 404 "not found".
    void route(const std::string& method, const std::string& path, Route answer);
    // From now on every request without this X-Password gets 403.
    void requirePassword(std::string password);
    std::vector<Request> requests() const;
    // Waits until `count` requests were received (or `limit` passed).
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

  private:
    void acceptLoop();
    void serve(int fd);
    bool stopped() const;
    bool waitForStop(std::chrono::milliseconds span) const;

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::pair<std::string, std::string>, Route> routes_;
    std::optional<std::string> password_;
    std::vector<Request> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace fake_ultimate
