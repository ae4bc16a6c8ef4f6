// The commands of the host itself: versions, the window title, outside
// addresses, the exit.
#include <glib.h>

#include "app/app_config.h"
#include "bridge/dispatcher.h"

namespace quorvel {

// The version of the Orvane compiler built into the program.
constexpr const char* kOrvaneVersion = "1.5.5";

// X refuses a window property of many megabytes and GDK then ends the
// process; no title bar shows more than a few hundred characters anyway.
constexpr std::size_t kMaxTitleBytes = 1024;

// The title cut to kMaxTitleBytes at a character boundary.
static std::string boundedTitle(const std::string& title) {
    if (title.size() <= kMaxTitleBytes) return title;
    std::size_t cut = kMaxTitleBytes;
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
    return title.substr(0, cut);
}

// A web address with a host, or a mail address: what the desktop may open for
// the page. Anything else (files, programs, custom schemes) is refused.
static bool isOutsideAddress(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    const std::string scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool web = (scheme == "http" || scheme == "https") && host && *host;
    const bool mail = scheme == "mailto" && *g_uri_get_path(uri);
    g_uri_unref(uri);
    return web || mail;
}

void registerHostCommands(Dispatcher& d) {
    d.add("get_app_version",
          [](const Arguments&, Services&) -> nlohmann::json { return config::kVersion; });
    d.add("get_orvane_version",
          [](const Arguments&, Services&) -> nlohmann::json { return kOrvaneVersion; });
    d.add("set_title", [](const Arguments& args, Services& s) -> nlohmann::json {
        s.env.app.setWindowTitle(config::kWindowLabel, boundedTitle(args.text("title")));
        return nullptr;
    });
    d.add("open_external", [](const Arguments& args, Services& s) -> nlohmann::json {
        const std::string& url = args.text("url");
        if (!isOutsideAddress(url))
            throw std::runtime_error(
                "only web (http, https) and mail (mailto) addresses are "
                "opened: " +
                url.substr(0, 200));
        if (!s.env.opener) throw std::runtime_error("no desktop opener: " + url.substr(0, 200));
        // the desktop's launcher belongs to the main loop
        s.env.mainThread.post([opener = s.env.opener, url] { opener->open(url); });
        return nullptr;
    });
    d.add("quit_app", [](const Arguments&, Services& s) -> nlohmann::json {
        s.env.app.quit(0);
        return nullptr;
    });
}

}  // namespace quorvel
