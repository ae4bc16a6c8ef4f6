// The GTK 3 + WebKitGTK window shell. Everything here runs on the main thread,
// except the context-creation thread at start-up and the answers of commands,
// which are marshalled back to the main thread before they touch the web view.
#include <gtk/gtk.h>
#include <pthread.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/app_context.h"
#include "app/page_file_chooser.h"
#include "app/shell.h"
#include "app/window_state.h"
#include "bridge/command_handler.h"
#include "bridge/dispatcher.h"
#include "bridge/json_text.h"
#include "platform/dialogs.h"
#include "platform/task_pool.h"

namespace quorvel {

namespace {

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

constexpr const char* kCommandChannel = "quorvel";

// Every answer reaches the page as text only: the marked JSON envelope travels
// as the reply's error message, the one reply WebKit carries without a script
// value. The host makes no script value and keeps no script context: WebKit
// lends its context to a message only while the message is handled, and drops
// it after a while without messages, so a value made later for an answer (a
// dialog the user keeps open) would belong to a context that is gone.
constexpr const char* kAnswerMark = "quorvel-answer:";

// Defines __NATIVE__ before any page script runs: invoke() sends the command
// name and its arguments as JSON text in one message and unwraps the marked
// JSON envelope of the answer, so a value reaches the page as itself and a
// failure as the plain text the page expects; a rejection without the mark
// (WebKit's own, a page that goes away) reaches it as its plain text. The
// message is a plain object whose members the host reads as they are: a large
// argument text is not escaped into a second JSON text here and read back out
// of it on the host's main thread.
//
// The message handler is reachable from every frame of the view, but this
// script runs only in the app's own top frame: it alone holds the key of this
// start (put in for @KEY@), and the host answers no message without it. The
// key lives in the closure; what it uses is taken before any page script runs.
// Texts are sent well formed: a lone UTF-16 surrogate (a text cut inside an
// emoji) becomes U+FFFD instead of spoiling the whole call. JSON.stringify
// writes such a surrogate, and only such a one, as a \udXXX escape.
constexpr const char* kNativeShim = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.quorvel;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const { stringify, parse } = JSON;
  const replace = Function.prototype.call.bind(String.prototype.replace);
  const includes = Function.prototype.call.bind(String.prototype.includes);
  const startsWith = Function.prototype.call.bind(String.prototype.startsWith);
  const slice = Function.prototype.call.bind(String.prototype.slice);
  const hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  const key = '@KEY@';
  const mark = '@MARK@';
  const lone = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
  const whole = (s) => replace(s, lone, '\uFFFD');
  // an escaped backslash is passed over whole, so the "u" of "\\ud800" is never taken for an escape
  const escape = /\\(?:\\|ud[89a-f][0-9a-f]{2})/g;
  const wellFormedEscape = (e) => (e.length === 2 ? e : '\\ufffd');
  const wellFormed = (json) => (includes(json, '\\ud') ? replace(json, escape, wellFormedEscape) : json);
  const text = (e) => (e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e));
  const invoke = (cmd, args) => {
    let message;
    try {
      const argsText = stringify(args === undefined || args === null ? {} : args);
      message = { key, cmd: whole(String(cmd)), args: argsText === undefined ? '{}' : wellFormed(argsText) };
    } catch (e) {
      return Promise.reject(text(e));
    }
    return post(message).then(() => {
      throw 'the host answered without a text';
    }, (e) => {
      const answer = text(e);
      if (!startsWith(answer, mark)) throw answer;
      const envelope = parse(slice(answer, mark.length));
      if (hasOwn(envelope, 'err')) throw envelope.err;
      return envelope.ok;
    });
  };
  const currentWindow = Object.freeze({
    show: () => Promise.reject('window.show not allowed'),
  });
  const native = Object.freeze({
    core: Object.freeze({ invoke }),
    window: Object.freeze({ getCurrentWindow: () => currentWindow }),
  });
  Object.defineProperty(window, '__NATIVE__', { value: native, enumerable: false, configurable: false, writable: false });
})();)JS";

// Asked when the window's close button is pressed: true when the page puts its
// own question before the app ends.
constexpr const char* kAskBeforeClose =
    "typeof window.quorvelAskBeforeClose === 'function' && window.quorvelAskBeforeClose() === true";

// Outside links that the page has not handled itself open in the desktop's
// browser instead of replacing the page: the click becomes a navigation of the
// top frame, which the navigation policy hands to the desktop because a click
// started it.
constexpr const char* kLinkInterception = R"JS(window.addEventListener('click', (e) => {
  if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
  const link = e.target && e.target.closest ? e.target.closest('a[href]') : null;
  if (!link || !link.href) return;
  if (link.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
  let url;
  try { url = new URL(link.href, location.href); } catch (err) { return; }
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
  e.preventDefault();
  location.assign(url.href);
});)JS";

// A key for this start of the app: 128 random bits as hex.
std::string randomKey() {
    unsigned char bytes[16];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        for (auto& b : bytes) b = static_cast<unsigned char>(g_random_int());
    }
    std::string key;
    for (const unsigned char b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        key += hex;
    }
    return key;
}

bool startsWith(std::string_view s, std::string_view head) {
    return s.substr(0, head.size()) == head;
}

bool isOwnPage(std::string_view uri) {
    return uri == config::kOrigin || startsWith(uri, std::string(config::kOrigin) + "/");
}

std::string startPage() {
    return std::string(config::kOrigin) + "/" + config::kStartPage;
}

// The start page as loaded again after the view's web process stopped: the
// page then tells the user that the view was restarted.
std::string restartedPage() {
    return startPage() + "?restarted";
}

// A web process that stops again this soon after the page was (re)loaded
// stopped "right away"; after this many such stops in a row the view is not
// loaded again, so a page that cannot run never keeps the window reloading.
constexpr gint64 kQuickStopMicroseconds = 20 * G_USEC_PER_SEC;
constexpr int kMaxQuickStops = 3;

constexpr const char* kViewStoppedText =
    "The window's view stopped several times in a row and was not started again. Changes "
    "that were not saved may be lost. Close the window and start C64 Quorvel again.";

bool isDesktopScheme(std::string_view uri) {
    return startsWith(uri, "http:") || startsWith(uri, "https:") || startsWith(uri, "mailto:") ||
           startsWith(uri, "tel:");
}

// Runs `work` on the main thread. Only the main loop runs it, never the
// calling worker: GLib's own invoke would run it right there on a worker
// whenever the main context happens to be free (before the loop starts, after
// it ends), and neither GTK nor a reply to the web view may be touched there.
// Gives one widget a style of its own (the window's background, the stopped view's text).
void applyStyle(GtkWidget* widget, const char* css) {
    GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void invokeOnMain(std::function<void()> work) {
    if (g_main_context_is_owner(g_main_context_default())) {
        work();
        return;
    }
    auto heap = std::make_unique<std::function<void()>>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap.release(), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

class GlibMainThread final : public MainThread {
  public:
    void post(std::function<void()> work) override { invokeOnMain(std::move(work)); }
};

// The parts of one message on the command channel. The shim sends a plain
// object whose members are texts, the arguments already as JSON text; any
// other frame may send anything, a JSON text of such an object too.
struct CommandMessage {
    std::optional<std::string> key;
    std::string command;
    std::string argsText = "{}";
};

// The text of a string value, whole even where it holds a NUL.
std::string stringValue(JSCValue* value) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string out(data ? data : "", size);
    g_bytes_unref(bytes);
    return out;
}

// Reads the member `name` of a message object: false when it is there but not a text.
bool textMember(JSCValue* object, const char* name, std::optional<std::string>& out) {
    GObjectPtr<JSCValue> member(jsc_value_object_get_property(object, name));
    if (!member || jsc_value_is_undefined(member.get())) return true;
    if (!jsc_value_is_string(member.get())) return false;
    out = stringValue(member.get());
    return true;
}

bool readCommandMessage(JSCValue* message, CommandMessage& out) {
    if (jsc_value_is_string(message)) {
        nlohmann::json parsed;
        std::string error;
        if (!parseJson(stringValue(message), parsed, error) || !parsed.is_object() ||
            !parsed.contains("cmd") || !parsed["cmd"].is_string())
            return false;
        out.command = parsed["cmd"].get<std::string>();
        if (const auto key = parsed.find("key"); key != parsed.end() && key->is_string())
            out.key = key->get<std::string>();
        // the arguments come as JSON text of their own, read by the command table
        if (const auto args = parsed.find("args"); args != parsed.end())
            out.argsText = args->is_string() ? args->get<std::string>() : toJsonText(*args);
        return true;
    }
    if (!jsc_value_is_object(message) || jsc_value_is_array(message)) return false;
    std::optional<std::string> command, args;
    if (!textMember(message, "cmd", command) || !command || !textMember(message, "key", out.key) ||
        !textMember(message, "args", args))
        return false;
    out.command = std::move(*command);
    if (args) out.argsText = std::move(*args);
    return true;
}

// One pending page call. It is answered exactly once: by the handler, or with
// a failure if the handler drops it without answering. The answer may come
// much later (a dialog stays open as long as the user likes) and from any
// thread; it is given on the main thread.
class PendingCall {
  public:
    PendingCall(WebKitScriptMessageReply* reply, std::shared_ptr<std::atomic<bool>> alive)
        : reply_(webkit_script_message_reply_ref(reply)), alive_(std::move(alive)) {}
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;
    ~PendingCall() { answer(errEnvelope("the command ended without an answer")); }

    void answer(std::string envelope) {
        if (answered_.exchange(true)) return;
        invokeOnMain([reply = reply_, alive = alive_,
                      text = std::string(kAnswerMark) + std::move(envelope)] {
            // After the window has closed the view is gone: drop the answer.
            if (alive->load())
                webkit_script_message_reply_return_error_message(reply, text.c_str());
            webkit_script_message_reply_unref(reply);
        });
    }

  private:
    WebKitScriptMessageReply* reply_;
    std::shared_ptr<std::atomic<bool>> alive_;
    std::atomic<bool> answered_{false};
};

std::filesystem::path userFolder(const char* base) {
    return std::filesystem::path(base) / config::kIdentifier;
}

class Shell final : public AppControl {
  public:
    Shell(const ApplicationContext& ctx, const ShellOptions& options)
        : ctx_(ctx),
          options_(options),
          configDir_(userFolder(g_get_user_config_dir())),
          dataDir_(userFolder(g_get_user_data_dir())),
          cacheDir_(userFolder(g_get_user_cache_dir())),
          windowStates_(configDir_ / ".window-state.json"),
          opener_(makeDesktopOpener(options.openerLog)) {}

    int run() {
        windowStates_.load();
        dialogs_ = makeDialogService(mainThread_, options_.dialogScript);
        HostEnvironment env{*this, mainThread_, configDir_, cacheDir_, dialogs_, opener_};
        env.resourceDir = options_.resourceDir;
        handler_ = makeCommandHandler(std::move(env));
        createWebContext();
        createWindow();
        if (!options_.automation) {
            webkit_web_view_load_uri(view_, startPage().c_str());
        }
        pageLoadedAt_ = g_get_monotonic_time();
        restoreWindow();
        gtk_main();
        alive_->store(false);
        // a file chooser still waiting for its dialog ends now, so its worker can be joined
        dialogs_->shutdown();
        if (window_) gtk_widget_destroy(window_);
        return exitCode_;
    }

    void quit(int exitCode) override { exitWith(exitCode); }

    void setWindowTitle(const std::string& label, const std::string& title) override {
        if (label == config::kWindowLabel && window_)
            gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    }

  private:
    void createWebContext() {
        GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
            "base-data-directory", dataDir_.c_str(), "base-cache-directory",
            (cacheDir_ / "web").c_str(), nullptr));
        context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
        webkit_web_context_register_uri_scheme(context_.get(), config::kScheme,
                                               &Shell::onSchemeRequest, this, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
        webkit_security_manager_register_uri_scheme_as_secure(security, config::kScheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kScheme);
        if (options_.automation) {
            webkit_web_context_set_automation_allowed(context_.get(), TRUE);
            g_signal_connect(context_.get(), "automation-started",
                             G_CALLBACK(&Shell::onAutomationStarted), this);
        }
    }

    void createWindow() {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        const char* allow[] = {"app://localhost/*", nullptr};
        std::string shim = kNativeShim;
        shim.replace(shim.find("@KEY@"), 5, channelKey_);
        shim.replace(shim.find("@MARK@"), 6, kAnswerMark);
        for (const char* source : {shim.c_str(), kLinkInterception}) {
            WebKitUserScript* script =
                webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
        }
        webkit_user_content_manager_register_script_message_handler_with_reply(
            content, kCommandChannel, nullptr);
        g_signal_connect(
            content,
            (std::string("script-message-with-reply-received::") + kCommandChannel).c_str(),
            G_CALLBACK(&Shell::onCommand), this);

        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_enable_write_console_messages_to_stdout(settings,
                                                                    options_.consoleToStdout);
        webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                             "user-content-manager", content, "settings", settings,
                                             "is-controlled-by-automation",
                                             options_.automation ? TRUE : FALSE, nullptr));
        g_object_unref(content);
        g_object_unref(settings);
        const GdkRGBA background = {config::kBackgroundRgb[0] / 255.0,
                                    config::kBackgroundRgb[1] / 255.0,
                                    config::kBackgroundRgb[2] / 255.0, 1.0};
        webkit_web_view_set_background_color(view_, &background);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(&Shell::onDecidePolicy), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(&Shell::onLoadChanged), this);
        g_signal_connect(view_, "close", G_CALLBACK(&Shell::onViewClose), this);
        g_signal_connect(view_, "create", G_CALLBACK(&Shell::onCreate), this);
        g_signal_connect(view_, "run-file-chooser", G_CALLBACK(&Shell::onRunFileChooser), this);
        g_signal_connect(view_, "web-process-terminated",
                         G_CALLBACK(&Shell::onWebProcessTerminated), this);

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), config::kWindowTitle);
        gtk_window_set_default_size(GTK_WINDOW(window_), config::kWindowWidth,
                                    config::kWindowHeight);
        GdkGeometry hints{};
        hints.min_width = config::kWindowMinWidth;
        hints.min_height = config::kWindowMinHeight;
        gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
        setWindowIcon();

        applyStyle(window_, "window { background-color: #03020C; }");

        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show(GTK_WIDGET(view_));
        g_signal_connect(window_, "delete-event", G_CALLBACK(&Shell::onDeleteEvent), this);
        g_signal_connect(window_, "destroy", G_CALLBACK(&Shell::onDestroy), this);
    }

    // X11 window managers take the icon as one property of at most 256 K
    // pixels, which the 512 x 512 image alone fills: GDK then drops the icon
    // without a word. The window gets the image scaled to the usual sizes.
    void setWindowIcon() {
        GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(
            ctx_.iconPixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, config::kIconSize,
            config::kIconSize, config::kIconSize * 4, nullptr, nullptr));
        std::vector<GObjectPtr<GdkPixbuf>> sizes;
        GList* list = nullptr;
        for (const int size : {256, 128, 64, 48, 32, 16}) {
            sizes.emplace_back(
                gdk_pixbuf_scale_simple(icon.get(), size, size, GDK_INTERP_BILINEAR));
            list = g_list_append(list, sizes.back().get());
        }
        gtk_window_set_icon_list(GTK_WINDOW(window_), list);
        g_list_free(list);
    }

    // The window was created hidden; show it at its saved size, or at its
    // built-in size on a first start.
    void restoreWindow() {
        if (const auto saved = windowStates_.restorable(config::kWindowLabel)) {
            if (saved->width && saved->height)
                gtk_window_resize(GTK_WINDOW(window_), *saved->width, *saved->height);
            if (!saved->visible) return;
        }
        gtk_widget_show(window_);
        gtk_window_present(GTK_WINDOW(window_));
    }

    void recordWindowState() {
        if (!window_) return;
        WindowState state;
        int w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
        if (w > 0 && h > 0) state.width = w, state.height = h;
        state.visible = gtk_widget_get_visible(window_);
        windowStates_.record(config::kWindowLabel, state);
    }

    void exitWith(int code) {
        if (exiting_) return;
        exiting_ = true;
        exitCode_ = code;
        recordWindowState();
        windowStates_.save();  // a failure to save the window state is ignored
        alive_->store(false);
        gtk_main_quit();
    }

    // The window's close button: the page is asked first, and when a document
    // is modified it puts its own question and ends the app itself once
    // answered. With nothing modified, no page, or a page that cannot answer,
    // the window closes; a second close while the page has not answered yet
    // closes too, so a stuck page never holds the window open.
    static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
        auto* shell = static_cast<Shell*>(self);
        if (!shell->view_ || shell->closeQuestionPending_) {
            shell->exitWith(0);
            return FALSE;  // the close goes ahead
        }
        shell->closeQuestionPending_ = true;
        webkit_web_view_evaluate_javascript(shell->view_, kAskBeforeClose, -1, nullptr, nullptr,
                                            nullptr, &Shell::onCloseAnswer,
                                            new CloseQuery{shell, shell->alive_});
        return TRUE;  // the page's answer decides
    }

    struct CloseQuery {
        Shell* shell;
        std::shared_ptr<std::atomic<bool>> alive;
    };

    static void onCloseAnswer(GObject* view, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<CloseQuery> query(static_cast<CloseQuery*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        const bool pageAsks = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        // after the app has ended the shell is not touched
        if (!query->alive->load()) return;
        query->shell->closeQuestionPending_ = false;
        if (!pageAsks) query->shell->exitWith(0);
    }

    static void onDestroy(GtkWidget*, gpointer self) {
        auto* shell = static_cast<Shell*>(self);
        shell->window_ = nullptr;
        shell->view_ = nullptr;
        shell->exitWith(0);
    }

    // The web process that runs the page crashed or was killed: the window
    // would stay blank. The page is loaded again (and says that it was); when
    // it keeps stopping right away, the window shows why instead.
    static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                       gpointer self) {
        auto* shell = static_cast<Shell*>(self);
        if (shell->exiting_ || shell->viewStopped_) return;
        const gint64 now = g_get_monotonic_time();
        shell->quickStops_ =
            now - shell->pageLoadedAt_ < kQuickStopMicroseconds ? shell->quickStops_ + 1 : 1;
        if (shell->quickStops_ >= kMaxQuickStops) {
            shell->viewStopped_ = true;
            // the view is replaced once WebKit has finished telling about it
            g_idle_add(&Shell::showViewStopped, shell);
            return;
        }
        shell->pageLoadedAt_ = now;
        webkit_web_view_load_uri(view, restartedPage().c_str());
    }

    static gboolean showViewStopped(gpointer self) {
        auto* shell = static_cast<Shell*>(self);
        if (!shell->window_ || !shell->view_ || shell->exiting_) return G_SOURCE_REMOVE;
        gtk_container_remove(GTK_CONTAINER(shell->window_), GTK_WIDGET(shell->view_));
        shell->view_ = nullptr;
        GtkWidget* label = gtk_label_new(kViewStoppedText);
        gtk_widget_set_name(label, "view-stopped");
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
        applyStyle(label, "label { color: #E8E6F4; font-size: 15px; }");
        gtk_container_add(GTK_CONTAINER(shell->window_), label);
        gtk_widget_show(label);
        return G_SOURCE_REMOVE;
    }

    static void onViewClose(WebKitWebView*, gpointer self) {
        static_cast<Shell*>(self)->exitWith(0);
    }

    // The page's file inputs are answered by the same dialog service as the
    // commands' dialogs (a scripted one in tests). The dialog blocks a worker, so
    // the request is answered later on the main thread.
    static gboolean onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                     gpointer self) {
        auto* shell = static_cast<Shell*>(self);
        g_object_ref(request);
        shell->chooserPool_.submit([dialogs = shell->dialogs_, alive = shell->alive_, request] {
            auto files = answerPageFileChoice(*dialogs);
            invokeOnMain([alive, request, files = std::move(files)] {
                if (alive->load() && files) {
                    std::vector<const char*> names;
                    for (const auto& f : *files) names.push_back(f.c_str());
                    names.push_back(nullptr);
                    webkit_file_chooser_request_select_files(request, names.data());
                } else {
                    webkit_file_chooser_request_cancel(request);
                }
                g_object_unref(request);
            });
        });
        return TRUE;
    }

    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
        static_cast<Shell*>(self)->handOver(action);
        return nullptr;  // the page never gets a second window
    }

    // An outside address goes to the desktop only when the user asked for it:
    // a click, not a script, a frame's address or a form sent by itself.
    void handOver(WebKitNavigationAction* action) {
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && isDesktopScheme(uri) && webkit_navigation_action_is_user_gesture(action))
            opener_->open(uri);
    }

    // Nothing may replace the page: every navigation away from the app's own
    // origin is refused, and outside addresses go to the desktop instead.
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            return FALSE;
        }
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string uri = raw ? raw : "";
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            (isOwnPage(uri) || uri == "about:blank" || uri == "about:srcdoc")) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        static_cast<Shell*>(self)->handOver(action);
        return TRUE;
    }

    // The top frame never stays on an empty document. WebKit asks the same
    // question for every frame's navigation without saying which frame it is,
    // so about:blank and about:srcdoc pass there (frames need them) and a top
    // frame that shows one is taken back at once: to the page as it was, from
    // the back-forward cache, or else to a fresh start page.
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
        const char* uri = webkit_web_view_get_uri(view);
        if (event != WEBKIT_LOAD_COMMITTED || !uri || !startsWith(uri, "about:")) return;
        if (webkit_web_view_can_go_back(view))
            webkit_web_view_go_back(view);
        else
            webkit_web_view_load_uri(view, startPage().c_str());
    }

    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
        auto* shell = static_cast<Shell*>(self);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        const char* path = webkit_uri_scheme_request_get_path(request);
        try {
            if (!uri || !isOwnPage(uri)) throw std::runtime_error("unknown origin");
            const ServedPage page = shell->ctx_.pages.serve(path ? path : "");
            GBytes* bytes = g_bytes_new(page.bytes.data(), page.bytes.size());
            GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
            g_bytes_unref(bytes);
            GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
                stream.get(), static_cast<gint64>(page.bytes.size())));
            webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
            webkit_uri_scheme_response_set_content_type(response.get(), page.contentType.c_str());
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            soup_message_headers_append(headers, "Cache-Control", "no-store");
            if (page.policy)
                soup_message_headers_append(headers, "Content-Security-Policy",
                                            page.policy->c_str());
            webkit_uri_scheme_response_set_http_headers(response.get(), headers);
            webkit_uri_scheme_request_finish_with_response(request, response.get());
        } catch (const std::exception& e) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, e.what());
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
        }
    }

    static gboolean onCommand(WebKitUserContentManager*, JSCValue* message,
                              WebKitScriptMessageReply* reply, gpointer self) {
        auto* shell = static_cast<Shell*>(self);
        // the message is read here, while WebKit lends its context; nothing of it is kept
        auto call = std::make_shared<PendingCall>(reply, shell->alive_);
        CommandMessage m;
        if (!readCommandMessage(message, m)) {
            call->answer(errEnvelope("malformed command message"));
            return TRUE;
        }
        // only the shim of the app's own top frame knows the key
        if (!m.key || *m.key != shell->channelKey_) {
            call->answer(errEnvelope("the command channel answers the application's page only"));
            return TRUE;
        }
        try {
            shell->handler_->handle(m.command, m.argsText, [call](std::string envelope) {
                call->answer(std::move(envelope));
            });
        } catch (const std::exception& e) {
            call->answer(errEnvelope(e.what()));
        } catch (...) {
            call->answer(errEnvelope("command " + m.command + " failed"));
        }
        return TRUE;
    }

    static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "quorvel");
        webkit_application_info_set_version(info, config::kVersionMajor, config::kVersionMinor,
                                            config::kVersionPatch);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(&Shell::onAutomationCreateView),
                         self);
    }

    static WebKitWebView* onAutomationCreateView(WebKitAutomationSession*, gpointer self) {
        return static_cast<Shell*>(self)->view_;
    }

    const ApplicationContext& ctx_;
    ShellOptions options_;
    std::filesystem::path configDir_, dataDir_, cacheDir_;
    WindowStateStore windowStates_;
    std::shared_ptr<DesktopOpener> opener_;
    const std::string channelKey_ = randomKey();
    GlibMainThread mainThread_;
    std::shared_ptr<DialogService> dialogs_;
    TaskPool chooserPool_;
    std::unique_ptr<CommandHandler> handler_;
    GObjectPtr<WebKitWebContext> context_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    bool exiting_ = false;
    bool closeQuestionPending_ = false;
    int exitCode_ = 0;
    // when the page was last (re)loaded, and how many quick stops of its web process came in a row
    gint64 pageLoadedAt_ = 0;
    int quickStops_ = 0;
    bool viewStopped_ = false;
};

struct ContextJob {
    std::optional<ApplicationContext> context;
    std::string error;
};

void* createContext(void* data) {
    pthread_setname_np(pthread_self(), "gen-app-context");
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->context.emplace(buildApplicationContext());
    } catch (const std::exception& e) {
        job->error = e.what();
    } catch (...) {
        job->error = "unknown failure";
    }
    return nullptr;
}

}  // namespace

int run(const ShellOptions& options) {
    // The application context is built on a thread of its own with a large stack.
    ContextJob job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
    pthread_t thread;
    const int started = pthread_create(&thread, &attr, &createContext, &job);
    pthread_attr_destroy(&attr);
    if (started != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n",
                     std::strerror(started));
        return 101;
    }
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::fprintf(stderr, "%s\n", job.error.c_str());
        std::fprintf(stderr, "the generated application context failed during creation\n");
        return 101;
    }

    // The page is drawn on the CPU. Painting through GL puts the web process
    // at the mercy of the machine's GL driver, and Mesa's software rasteriser
    // (what a machine without a GPU, a virtual machine or a remote display
    // runs) crashed it now and then: the page vanished with every unsaved
    // document. A C64 screen and a list of cards need no GPU. A value the
    // user set in the environment is kept.
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);

    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "error while running the application: cannot open display '%s'\n",
                     display ? display : "");
        return 101;
    }
    // Scrollbars stay drawn instead of being laid over the page and faded out.
    // The engine animates each fade for seconds after every scroll and every
    // dialog that opens with a scrolled area; without a GPU (a virtual machine, a
    // remote display) each animation keeps two cores busy all that time.
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-overlay-scrolling", FALSE, nullptr);
    g_set_prgname("quorvel");
    g_set_application_name(config::kProductName);
    Shell shell(*job.context, options);
    return shell.run();
}

}  // namespace quorvel
