#include "fake_ultimate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace fake_ultimate {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

std::string head(const Route& r, const std::string& lengthLine) {
    return "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) +
           "\r\nContent-Type: " + r.contentType + "\r\n" + lengthLine + "Connection: close\r\n\r\n";
}

}  // namespace

std::optional<std::string> Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (lower(key) == lower(name)) return value;
    }
    return std::nullopt;
}

Device::Device() {
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("fake device: no pipe");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("fake device: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

Device::~Device() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(stopPipe_[1], &byte, 1);
    acceptor_.join();
    for (auto& connection : connections_) connection.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

std::string Device::host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void Device::route(const std::string& method, const std::string& path, Route answer) {
    std::lock_guard lock(mutex_);
    routes_[{method, path}] = std::move(answer);
}

void Device::requirePassword(std::string password) {
    std::lock_guard lock(mutex_);
    password_ = std::move(password);
}

std::vector<Request> Device::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool Device::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

bool Device::stopped() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

// true when the device is being shut down
bool Device::waitForStop(std::chrono::milliseconds span) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, span, [&] { return stopping_; });
}

void Device::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void Device::serve(int fd) {
    // read the request: head, then as many body bytes as announced
    std::string data;
    std::size_t headEnd = std::string::npos;
    Request request;
    std::size_t bodyLength = 0;
    char buffer[65536];
    for (;;) {
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) break;
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents) return;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        data.append(buffer, static_cast<size_t>(n));
        if (headEnd == std::string::npos &&
            (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
            const std::string headText = data.substr(0, headEnd);
            std::size_t lineEnd = headText.find("\r\n");
            const std::string requestLine = headText.substr(0, lineEnd);
            const auto firstBlank = requestLine.find(' ');
            const auto secondBlank = requestLine.find(' ', firstBlank + 1);
            request.method = requestLine.substr(0, firstBlank);
            request.path = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
            while (lineEnd != std::string::npos) {
                const std::size_t start = lineEnd + 2;
                lineEnd = headText.find("\r\n", start);
                const std::string line = headText.substr(start, lineEnd - start);
                const auto colon = line.find(':');
                if (colon == std::string::npos) continue;
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                request.headers.emplace_back(line.substr(0, colon), value);
            }
            if (auto length = request.header("Content-Length")) bodyLength = std::stoul(*length);
            if (lower(request.header("Expect").value_or("")) == "100-continue") {
                sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
            }
        }
    }
    request.body = data.substr(headEnd + 4, bodyLength);

    Route r;
    {
        std::lock_guard lock(mutex_);
        const bool refused = password_ && request.header("X-Password") != *password_;
        auto found = routes_.find({request.method, request.path});
        if (refused) {
            r = Route{403, "Forbidden", "text/plain"};
        } else if (found != routes_.end()) {
            r = found->second;
        } else {
            r = Route{404, "not found", "text/plain"};
        }
        requests_.push_back(std::move(request));
    }
    changed_.notify_all();

    const std::string length = "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    switch (r.behaviour) {
        case Behaviour::Answer:
            sendAll(fd, head(r, length) + r.body);
            break;
        case Behaviour::Silent:
            waitForStop(std::chrono::hours(1));
            break;
        case Behaviour::Drip:
            for (char c : head(r, length) + r.body) {
                if (!sendAll(fd, std::string_view(&c, 1)) || waitForStop(r.dripEvery)) break;
            }
            break;
        case Behaviour::ResetMidBody: {
            sendAll(fd, head(r, length) + r.body.substr(0, r.body.size() / 2));
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            break;
        }
        case Behaviour::MalformedStatus:
            sendAll(fd, "HTTP/1.1 two hundred\r\nContent-Type: text/plain\r\n\r\n" + r.body);
            break;
        case Behaviour::Huge: {
            if (!sendAll(fd, head(r, "Content-Length: " + std::to_string(r.hugeBytes) + "\r\n"))) {
                break;
            }
            const std::string block(65536, 'x');
            for (std::size_t sent = 0; sent < r.hugeBytes && !stopped(); sent += block.size()) {
                const std::size_t part = std::min(block.size(), r.hugeBytes - sent);
                if (!sendAll(fd, std::string_view(block).substr(0, part))) break;
            }
            break;
        }
        case Behaviour::Chunked: {
            std::string answer = head(r, "Transfer-Encoding: chunked\r\n");
            for (std::size_t at = 0; at < r.body.size(); at += 3) {
                const std::string piece = r.body.substr(at, 3);
                char size[16];
                std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
                answer += size + piece + "\r\n";
            }
            sendAll(fd, answer + "0\r\n\r\n");
            break;
        }
        case Behaviour::CloseDelimited:
            sendAll(fd, head(r, "") + r.body);
            break;
        case Behaviour::NoStatusLine:
            sendAll(fd, r.body);
            break;
        case Behaviour::HugeHeader:
            sendAll(fd, "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(10'000'000, 'x') + "\r\n" +
                            length + "\r\n" + r.body);
            break;
    }
}

}  // namespace fake_ultimate
