#include "platform/http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace quorvel {

namespace {

// A header line is built from the value as given: a line break in it would
// start a header (or a request) of its own.
bool breaksHeaderLine(const std::string& text) {
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
    }
    return false;
}

struct Exchange {
    std::size_t bodyCap = 0;
    std::string body;
    bool capped = false;       // the body reached the cap and the rest was dropped
    bool headersDone = false;  // the final answer's header block has ended
};

size_t keepBody(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    const size_t room = exchange.bodyCap - exchange.body.size();
    if (length > room) {
        exchange.body.append(data, room);
        exchange.capped = true;
        return 0;  // ends the transfer: nothing more is read
    }
    exchange.body.append(data, length);
    return length;
}

size_t watchHeaders(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) exchange.headersDone = false;
    if (line == "\r\n" || line == "\n") exchange.headersDone = true;
    return size * count;
}

// The host (and port) of an address "http://host[:port]/path".
std::string hostOf(std::string_view url) {
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    return std::string(url.substr(0, url.find('/')));
}

// Why an exchange failed, in the product's words: the library's own texts
// ("Received HTTP/0.9 when not allowed", "Out of memory") say nothing to a
// user about the device.
std::string failureText(CURLcode code, std::string_view url, std::chrono::milliseconds limit) {
    const std::string host = hostOf(url);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "No device named " + host + " was found on the network.";
        case CURLE_COULDNT_CONNECT:
            return "The device at " + host + " cannot be reached or refused the connection.";
        case CURLE_OPERATION_TIMEDOUT:
            return "The device at " + host + " did not answer in time (timed out after " +
                   std::to_string(limit.count()) + " ms).";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return "The connection to the device at " + host + " broke off.";
        default:
            return "The device at " + host + " did not send an HTTP answer that can be read.";
    }
}

struct CurlHandle {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlHandle() {
        curl_slist_free_all(headers);
        if (handle) curl_easy_cleanup(handle);
    }
};

class SystemHttpClient final : public HttpClient {
  public:
    explicit SystemHttpClient(const HttpLimits& limits) : limits_(limits) {}

    HttpResponse send(const HttpRequest& request) override {
        HttpResponse response;
        for (const auto& [name, value] : request.headers) {
            // the value is never repeated: it may be a password
            if (breaksHeaderLine(name) || breaksHeaderLine(value)) {
                response.error = "The header " + (breaksHeaderLine(name) ? "name" : name) +
                                 " holds a control character; the request was not sent.";
                return response;
            }
        }
        if (breaksHeaderLine(request.url)) {
            response.error = "The address holds a control character; the request was not sent.";
            return response;
        }
        // "http:///v1/info" would be read as a request to a host named "v1"
        const auto scheme = request.url.find("://");
        if (scheme != std::string::npos && request.url.compare(scheme + 3, 1, "/") == 0) {
            response.error = "The address has no host name; the request was not sent.";
            return response;
        }
        CurlHandle curl;
        if (!curl.handle) {
            response.error = "The HTTP client could not be created.";
            return response;
        }
        CURL* h = curl.handle;
        Exchange exchange;
        exchange.bodyCap = limits_.bodyCap;
        char errorText[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_PROXY, "");  // a device on the local network
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.timeLimit.count()));
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, keepBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, watchHeaders);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
        if (request.method == "POST") {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
        } else if (request.method != "GET") {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        for (const auto& [name, value] : request.headers) {
            curl.headers = curl_slist_append(curl.headers, (name + ": " + value).c_str());
        }
        // the body goes out at once, without waiting for a "100 Continue"
        curl.headers = curl_slist_append(curl.headers, "Expect:");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, curl.headers);

        const CURLcode code = curl_easy_perform(h);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        const bool cappedOnly = code == CURLE_WRITE_ERROR && exchange.capped;
        if (code == CURLE_OK || cappedOnly) {
            response.status = static_cast<int>(status);
            response.body = std::move(exchange.body);
        } else if (code != CURLE_OPERATION_TIMEDOUT && exchange.headersDone && status != 0) {
            // the answer's status came; only its body broke off
            response.status = static_cast<int>(status);
            response.bodyReadFailed = true;
        } else {
            response.error = failureText(code, request.url, limits_.timeLimit);
        }
        return response;
    }

  private:
    HttpLimits limits_;
};

}  // namespace

std::unique_ptr<HttpClient> makeSystemHttpClient(const HttpLimits& limits, std::string& error) {
    static std::once_flag once;
    static CURLcode initCode = CURLE_OK;
    std::call_once(once, [] { initCode = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (initCode != CURLE_OK) {
        error = std::string("The HTTP client could not be set up: ") + curl_easy_strerror(initCode);
        return nullptr;
    }
    return std::make_unique<SystemHttpClient>(limits);
}

}  // namespace quorvel
