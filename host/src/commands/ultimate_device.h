#pragma once
// Requests to a C64 Ultimate device: the address as the user typed it made
// into a URL, the password header, and the texts its answers give.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/command_handler.h"
#include "platform/http_client.h"

namespace quorvel {

inline constexpr std::chrono::milliseconds kUltimateRunLimit{15'000};
inline constexpr std::chrono::milliseconds kUltimateInfoLimit{5'000};
inline constexpr std::chrono::milliseconds kUltimateMountLimit{30'000};

// The address without white space at both ends, then without every "/" at
// its end.
std::string cleanedUltimateHost(std::string_view host);

// An error text when the address or password holds a control character
// (which would break the request's lines); the password is never repeated.
std::optional<std::string> unsafeUltimateInput(std::string_view host,
                                               const std::optional<std::string>& password);

// A request to "http://{host}{path}", with the content type when there is a
// body and "X-Password" when a non-empty password is given.
HttpRequest ultimateRequest(const char* method, const std::string& host, const char* path,
                            const std::optional<std::string>& password, std::string body = {});

// A client with the given time limit (the environment's factory when set);
// nullptr with `error` set when none can be made.
std::unique_ptr<HttpClient> ultimateClient(const HostEnvironment& env,
                                           std::chrono::milliseconds limit, std::string& error);

// A text of a device as the page may show it: invalid UTF-8 and control
// characters (escape sequences among them) replaced, line breaks and tabs
// made blanks, trimmed, and cut to kMaxDeviceTextChars characters with "…"
// after a cut. Any device may answer anything, of any length.
inline constexpr std::size_t kMaxDeviceTextChars = 300;
std::string deviceText(std::string_view raw);

// The answer's body as deviceText makes it; empty when its reading failed.
std::string ultimateBodyText(const HttpResponse& response);

}  // namespace quorvel
