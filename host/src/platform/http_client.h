#pragma once
// Plain HTTP requests to a device on the local network: GET or POST, extra
// headers, a binary body. One time limit covers the whole exchange, from
// connecting to the last byte of the answer; redirects are not followed (a 3xx
// is just a status); the path goes out exactly as written (":" included); the
// answer's body is read up to a cap, the rest is not waited for.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

struct HttpLimits {
    std::chrono::milliseconds timeLimit{15'000};
    std::size_t bodyCap = std::size_t{1} << 20;  // bytes of the answer's body kept
};

struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;     // "http://host[:port]/path"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // sent with POST, as bytes
};

struct HttpResponse {
    std::string error;  // not empty: the request failed (no connection, time limit, ...)
    int status = 0;
    std::string body;             // raw bytes, at most the body cap
    bool bodyReadFailed = false;  // the status came, the body broke off
    bool sent() const { return error.empty(); }
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

// A client for one kind of request; nullptr with `error` set when none can
// be made.
using HttpClientFactory =
    std::function<std::unique_ptr<HttpClient>(const HttpLimits& limits, std::string& error)>;

std::unique_ptr<HttpClient> makeSystemHttpClient(const HttpLimits& limits, std::string& error);

}  // namespace quorvel
