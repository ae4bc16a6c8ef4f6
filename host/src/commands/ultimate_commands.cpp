// The C64 Ultimate commands: run a PRG on the device and test the connection.
#include <glib.h>

#include "bridge/dispatcher.h"
#include "bridge/json_text.h"
#include "commands/command_support.h"
#include "commands/ultimate_device.h"
#include "platform/host_texts.h"

namespace quorvel {

namespace {

bool isControlCharacter(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

bool holdsControlCharacter(std::string_view text) {
    for (unsigned char c : text) {
        if (isControlCharacter(c)) return true;
    }
    return false;
}

// Every text of the device's answers in the page as deviceText makes it: keys
// and strings alike.
nlohmann::json cleanedInfo(const nlohmann::json& value) {
    if (value.is_string()) return deviceText(value.get_ref<const std::string&>());
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : value) out.push_back(cleanedInfo(item));
        return out;
    }
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, item] : value.items()) out[deviceText(key)] = cleanedInfo(item);
        return out;
    }
    return value;
}

nlohmann::json runOnUltimate(const Arguments& args, Services& s) {
    const auto& password = args.optionalText("password");
    if (auto unsafe = unsafeUltimateInput(args.text("host"), password))
        return failedAnswer(*unsafe);
    const std::string host = cleanedUltimateHost(args.text("host"));
    std::string error;
    auto client = ultimateClient(s.env, kUltimateRunLimit, error);
    if (!client) return failedAnswer(error);
    const Bytes& prg = args.bytes("prgBytes");
    const auto response = client->send(ultimateRequest(
        "POST", host, "/v1/runners:run_prg", password, std::string(prg.begin(), prg.end())));
    if (!response.sent()) return failedAnswer(response.error);
    if (response.status >= 200 && response.status <= 299) return {{"ok", true}};
    return failedAnswer("HTTP " + std::to_string(response.status) + ": " +
                        ultimateBodyText(response));
}

nlohmann::json testUltimateConnection(const Arguments& args, Services& s) {
    const auto& password = args.optionalText("password");
    if (auto unsafe = unsafeUltimateInput(args.text("host"), password))
        return failedAnswer(*unsafe);
    const std::string host = cleanedUltimateHost(args.text("host"));
    std::string error;
    auto client = ultimateClient(s.env, kUltimateInfoLimit, error);
    if (!client) return failedAnswer(error);
    const auto response = client->send(ultimateRequest("GET", host, "/v1/info", password));
    if (!response.sent()) return failedAnswer(response.error);
    if (response.status == 403) return failedAnswer("Authentication failed (wrong password?)");
    if (response.status < 200 || response.status > 299) {
        return failedAnswer("HTTP " + std::to_string(response.status));
    }
    const std::string text = response.bodyReadFailed ? "" : validUtf8(response.body);
    nlohmann::json info;
    std::string parseError;
    if (!parseJson(text, info, parseError)) info = {{"product", text}};
    return {{"ok", true}, {"info", cleanedInfo(info)}};
}

}  // namespace

std::string cleanedUltimateHost(std::string_view host) {
    std::string cleaned = trimmedText(host);
    // an address copied from a browser's address bar: the device speaks plain HTTP either way
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (cleaned.size() >= scheme.size() &&
            g_ascii_strncasecmp(cleaned.c_str(), scheme.data(), scheme.size()) == 0) {
            cleaned.erase(0, scheme.size());
            break;
        }
    }
    while (!cleaned.empty() && cleaned.back() == '/') cleaned.pop_back();
    return cleaned;
}

std::optional<std::string> unsafeUltimateInput(std::string_view host,
                                               const std::optional<std::string>& password) {
    // white space at the ends is cleaned off the address, so only what stays counts
    if (holdsControlCharacter(cleanedUltimateHost(host))) {
        return "The C64 Ultimate address holds a control character (such as a line break). "
               "Enter it again in Settings.";
    }
    if (password && holdsControlCharacter(*password)) {
        return "The C64 Ultimate password holds a control character (such as a line break). "
               "Enter it again in Settings.";
    }
    return std::nullopt;
}

HttpRequest ultimateRequest(const char* method, const std::string& host, const char* path,
                            const std::optional<std::string>& password, std::string body) {
    HttpRequest request{method, "http://" + host + path, {}, std::move(body)};
    if (request.method == "POST") {
        request.headers.emplace_back("Content-Type", "application/octet-stream");
    }
    if (password && !password->empty()) request.headers.emplace_back("X-Password", *password);
    return request;
}

std::unique_ptr<HttpClient> ultimateClient(const HostEnvironment& env,
                                           std::chrono::milliseconds limit, std::string& error) {
    HttpLimits limits;
    limits.timeLimit = limit;
    return env.httpClients ? env.httpClients(limits, error) : makeSystemHttpClient(limits, error);
}

std::string deviceText(std::string_view raw) {
    // no character takes more than four bytes: this many hold more than enough
    const std::string valid = validUtf8(raw.substr(0, kMaxDeviceTextChars * 4 + 4));
    std::string clean;
    std::size_t chars = 0;
    bool cut = false;
    for (const char* p = valid.data(); p < valid.data() + valid.size();) {
        const char* next = g_utf8_find_next_char(p, valid.data() + valid.size());
        if (next == nullptr) next = valid.data() + valid.size();
        const gunichar c = g_utf8_get_char(p);
        if (chars == kMaxDeviceTextChars) {
            cut = true;
            break;
        }
        if (c == '\t' || c == '\n' || c == '\r')
            clean += ' ';
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            clean += "\xEF\xBF\xBD";  // U+FFFD: an escape sequence shows as what it is not
        else
            clean.append(p, next);
        ++chars;
        p = next;
    }
    std::string out = trimmedText(clean);
    if (cut) out += "\xE2\x80\xA6";  // …
    return out;
}

std::string ultimateBodyText(const HttpResponse& response) {
    if (response.bodyReadFailed) return "";
    return deviceText(trimmedText(response.body));
}

void registerUltimateCommands(Dispatcher& d) {
    d.add("run_on_ultimate", runOnUltimate);
    d.add("test_ultimate_connection", testUltimateConnection);
}

}  // namespace quorvel
