/*
 * Opens addresses and files through GIO with the desktop's default application, files by way of
 * their file URI. makeDesktopOpener chooses between this opener and the logging one.
 */
#include <gio/gio.h>

#include "platform/opener.h"

namespace quorvel {

namespace {

class GioOpener final : public DesktopOpener {
  public:
    void open(const std::string& uri) override {
        // Without a callback the outcome of the launch goes unreported; openPathChecked is the
        // call that returns it.
        g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    void openPath(const std::filesystem::path& path) override {
        GFile* file = g_file_new_for_path(path.c_str());
        char* uri = g_file_get_uri(file);
        open(uri);
        g_free(uri);
        g_object_unref(file);
    }
    std::optional<std::string> openPathChecked(const std::filesystem::path& path) override {
        GFile* file = g_file_new_for_path(path.c_str());
        char* uri = g_file_get_uri(file);
        GError* error = nullptr;
        std::optional<std::string> failed;
        // The blocking variant, so the result is known on return. On failure the message is copied
        // before the GError that owns it is freed.
        if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
            failed =
                error ? std::string(error->message) : std::string("The file could not be opened.");
            if (error) g_error_free(error);
        }
        g_free(uri);
        g_object_unref(file);
        return failed;
    }
};

}  // namespace

std::shared_ptr<DesktopOpener> makeDesktopOpener(const std::filesystem::path& testLog) {
    if (!testLog.empty()) return std::make_shared<LoggingOpener>(testLog);
    return std::make_shared<GioOpener>();
}

}  // namespace quorvel
