// Native dialogs with GTK. A command's worker asks for a dialog; the dialog is
// created on the main thread and answers through its response signal, so no
// nested main loop runs; the worker waits for that answer.
#include <gtk/gtk.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "bridge/command_handler.h"
#include "platform/scripted_dialogs.h"

namespace quorvel {

namespace {

// One dialog's answer, handed from the main thread to the waiting worker.
struct Pending {
    // Guards answered, path and yes, which cross from the main thread to the worker.
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    std::optional<std::filesystem::path> path;
    bool yes = false;
    GObject* dialog = nullptr;  // main thread only

    // The first answer wins: a second call returns without touching path or yes. That is what lets
    // the worker read both without the lock once wait has returned, since nothing changes them
    // after answered is set.
    void answer(std::optional<std::filesystem::path> p, bool y) {
        {
            std::lock_guard lock(mutex);
            if (answered) return;
            answered = true;
            path = std::move(p);
            yes = y;
        }
        done.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        // The predicate covers an answer given before the worker got here, whose notification
        // nobody heard, as well as spurious wakeups.
        done.wait(lock, [this] { return answered; });
    }
};

// The parent for a new dialog: the first visible toplevel that is not transient for another
// window, so a dialog already open over its parent is passed over. Null when there is none.
GtkWindow* mainWindow() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* w = windows; w; w = w->next) {
        GtkWindow* win = GTK_WINDOW(w->data);
        if (gtk_window_get_window_type(win) == GTK_WINDOW_TOPLEVEL &&
            gtk_widget_get_visible(GTK_WIDGET(win)) && !gtk_window_get_transient_for(win)) {
            found = win;
            break;
        }
    }
    g_list_free(windows);
    return found;
}

// A request goes through begin on the worker, then openFileDialog or openMessage on the main
// thread, and ends in finish or shutdown. Queued tasks and signal closures hold a shared_ptr to
// the service, so it must itself be owned by one: shared_from_this throws otherwise.
class GtkDialogs final : public DialogService, public std::enable_shared_from_this<GtkDialogs> {
  public:
    explicit GtkDialogs(MainThread& mainThread) : mainThread_(mainThread) {}

    std::optional<std::filesystem::path> chooseFile(const FileDialogRequest& request) override {
        auto pending = begin();
        if (!pending) return std::nullopt;
        // The task takes copies of pending and request: shutdown can release the worker, and so
        // end the caller's request, while the task is still queued.
        mainThread_.post([self = shared_from_this(), pending, request] {
            self->openFileDialog(pending, request);
        });
        pending->wait();
        return pending->path;
    }

    bool ask(const MessageRequest& request) override {
        auto pending = begin();
        if (!pending) return false;
        mainThread_.post(
            [self = shared_from_this(), pending, request] { self->openMessage(pending, request); });
        pending->wait();
        return pending->yes;
    }

    // Setting stopped_ and taking open_ under one lock leaves no gap: a begin that came earlier is
    // in the set and gets its answer here, a later one gets null and never waits.
    void shutdown() override {
        std::set<std::shared_ptr<Pending>> open;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            open.swap(open_);
        }
        for (const auto& p : open) {
            // Whoever exchanges first, finish or shutdown, gets the dialog, so it is destroyed
            // once. The pointer is still null when the opening task has not run; that task then
            // sees answered and creates nothing.
            if (GObject* dialog = std::exchange(p->dialog, nullptr)) destroyDialog(dialog);
            p->answer(std::nullopt, false);
        }
    }

  private:
    // Registers the wait before its task is posted, so shutdown can find it from then on. Null
    // means the service has stopped; the callers then answer as for a cancelled dialog.
    std::shared_ptr<Pending> begin() {
        if (g_main_context_is_owner(g_main_context_default())) {
            // the main thread would wait for itself
            throw std::runtime_error("a dialog cannot be opened on the main thread");
        }
        std::lock_guard lock(mutex_);
        if (stopped_) return nullptr;
        auto p = std::make_shared<Pending>();
        open_.insert(p);
        return p;
    }

    void finish(const std::shared_ptr<Pending>& p, std::optional<std::filesystem::path> path,
                bool yes) {
        {
            std::lock_guard lock(mutex_);
            open_.erase(p);
        }
        // finish runs inside the dialog's own response signal, and GTK still
        // works on the dialog after its handlers return: it goes when idle
        if (GObject* dialog = std::exchange(p->dialog, nullptr)) {
            g_idle_add(
                [](gpointer data) -> gboolean {
                    destroyDialog(G_OBJECT(data));
                    return G_SOURCE_REMOVE;
                },
                dialog);
        }
        p->answer(std::move(path), yes);
    }

    // Drops the reference the service holds: for a file dialog the one its constructor returned,
    // for a message the one g_object_ref_sink took. Destroying comes first, while that reference
    // keeps the object valid.
    static void destroyDialog(GObject* dialog) {
        if (GTK_IS_NATIVE_DIALOG(dialog))
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
        else
            gtk_widget_destroy(GTK_WIDGET(dialog));
        g_object_unref(dialog);
    }

    // Data of one response handler, deleted by the closure's notify when the handler goes. Its
    // self keeps the service alive as long as the dialog can still answer.
    struct Response {
        std::shared_ptr<GtkDialogs> self;
        std::shared_ptr<Pending> pending;
    };

    void openFileDialog(const std::shared_ptr<Pending>& pending, const FileDialogRequest& request) {
        // Read without the lock because answer runs only on this thread, from finish and from
        // shutdown.
        if (pending->answered) return;  // the application is ending
        GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
        const char* accept = "_Open";
        if (request.mode == FileDialogRequest::Mode::PickFolder)
            action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        if (request.mode == FileDialogRequest::Mode::SaveFile)
            action = GTK_FILE_CHOOSER_ACTION_SAVE, accept = "_Save";
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(),
                                        mainWindow(), action, accept, "_Cancel");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        if (!request.startFolder.empty())
            gtk_file_chooser_set_current_folder(chooser, request.startFolder.c_str());
        if (request.mode == FileDialogRequest::Mode::SaveFile) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            if (!request.suggestedName.empty())
                gtk_file_chooser_set_current_name(chooser, request.suggestedName.c_str());
        }
        for (const auto& f : request.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const auto& ext : f.extensions)
                gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
            gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
        }
        pending->dialog = G_OBJECT(dialog);
        g_signal_connect_data(
            dialog, "response", G_CALLBACK(&GtkDialogs::onFileResponse),
            new Response{shared_from_this(), pending},
            [](gpointer data, GClosure*) { delete static_cast<Response*>(data); },
            GConnectFlags(0));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }

    static void onFileResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* r = static_cast<Response*>(data);
        std::optional<std::filesystem::path> path;
        // Cancelling or closing the dialog arrives as another response and leaves path empty, as
        // does a choice without a local file name, for which GTK returns null.
        if (response == GTK_RESPONSE_ACCEPT) {
            if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                path = std::filesystem::path(name);
                g_free(name);
            }
        }
        // keep the closure's data alive while the dialog goes away
        Response keep = *r;
        keep.self->finish(keep.pending, std::move(path), false);
    }

    void openMessage(const std::shared_ptr<Pending>& pending, const MessageRequest& request) {
        if (pending->answered) return;
        // The text goes in through "%s" because GTK reads this argument as a printf format: a text
        // such as "100% done" would otherwise be misread.
        GtkWidget* dialog =
            gtk_message_dialog_new(mainWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                   GTK_BUTTONS_YES_NO, "%s", request.text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
        // GTK keeps its own reference to a toplevel window and drops it on destroy; this extra one
        // is the service's and keeps the pointer valid until destroyDialog.
        pending->dialog = G_OBJECT(g_object_ref_sink(dialog));
        g_signal_connect_data(
            dialog, "response", G_CALLBACK(&GtkDialogs::onMessageResponse),
            new Response{shared_from_this(), pending},
            [](gpointer data, GClosure*) { delete static_cast<Response*>(data); },
            GConnectFlags(0));
        gtk_widget_show(dialog);
    }

    static void onMessageResponse(GtkDialog*, gint response, gpointer data) {
        Response keep = *static_cast<Response*>(data);
        // Closing the window without a button is a response other than YES, so it counts as No.
        keep.self->finish(keep.pending, std::nullopt, response == GTK_RESPONSE_YES);
    }

    MainThread& mainThread_;
    // Guards open_ and stopped_. It is released before answer is called, so this lock and a wait's
    // own lock are never nested.
    std::mutex mutex_;
    std::set<std::shared_ptr<Pending>> open_;
    bool stopped_ = false;
};

}  // namespace

std::shared_ptr<DialogService> makeDialogService(MainThread& mainThread,
                                                 const std::filesystem::path& testScript) {
    // Test runs answer every dialog from a script; a user never names one.
    if (!testScript.empty()) {
        std::fprintf(stderr, "quorvel: test dialogs from %s\n", testScript.c_str());
        std::vector<ScriptedDialogs::Step> steps;
        try {
            // A script that cannot be read leaves steps empty, and the run goes on with that
            // instead of ending.
            steps = ScriptedDialogs::readScript(testScript);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quorvel: %s; every dialog is cancelled\n", e.what());
        }
        return std::make_shared<ScriptedDialogs>(std::move(steps), testScript.string() + ".log");
    }
    return std::make_shared<GtkDialogs>(mainThread);
}

}  // namespace quorvel
