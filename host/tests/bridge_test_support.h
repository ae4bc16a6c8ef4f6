#pragma once
// A command handler driven directly, without a window: fake application
// control, a main thread that is the calling thread, scripted dialogs, and a
// folder of its own for config.json.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/command_handler.h"
#include "bridge/dispatcher.h"
#include "platform/atomic_file.h"
#include "platform/scripted_dialogs.h"

namespace quorvel::testing {

// A whole file as bytes ("" when it cannot be read).
inline std::string readFile(const std::filesystem::path& p) {
    std::string s;
    readWholeFile(p, s);
    return s;
}

// Writes a file, creating its folders.
inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

class FakeApp final : public AppControl {
  public:
    void quit(int code) override { exitCodes.push_back(code); }
    void setWindowTitle(const std::string& label, const std::string& title) override {
        if (label == "main") this->title = title;
    }
    std::vector<int> exitCodes;
    std::string title = "C64 Quorvel";
};

// Keeps the addresses a command hands to the desktop.
class RecordingOpener final : public DesktopOpener {
  public:
    void open(const std::string& uri) override {
        std::lock_guard lock(mutex);
        opened.push_back(uri);
    }
    void openPath(const std::filesystem::path& path) override {
        std::lock_guard lock(mutex);
        opened.push_back(path.native());
    }
    std::mutex mutex;
    std::vector<std::string> opened;
};

class InlineMainThread final : public MainThread {
  public:
    void post(std::function<void()> work) override { work(); }
};

class TempDir {
  public:
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string tmpl = (base / "quorvel-test-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// One page call: the envelope it got, and how many answers arrived.
struct Call {
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::condition_variable> cv = std::make_shared<std::condition_variable>();
    std::shared_ptr<std::vector<std::string>> answers =
        std::make_shared<std::vector<std::string>>();

    CommandHandler::Reply reply() const {
        return [m = mutex, cv = cv, a = answers](std::string envelope) {
            {
                std::lock_guard lock(*m);
                a->push_back(std::move(envelope));
            }
            cv->notify_all();
        };
    }
    // The first answer, waiting up to a minute (a 64 MiB text written on a loaded two-core
    // machine takes tens of seconds); "" when none came.
    std::string wait() const {
        std::unique_lock lock(*mutex);
        cv->wait_for(lock, std::chrono::seconds(60), [this] { return !answers->empty(); });
        return answers->empty() ? "" : answers->front();
    }
    std::size_t count() const {
        std::lock_guard lock(*mutex);
        return answers->size();
    }
};

// A handler on a temporary folder of its own, with scripted dialogs and an
// opener of type `Opener` that keeps what it is handed.
template <class Opener>
struct HostWith {
    TempDir dir;
    FakeApp app;
    InlineMainThread mainThread;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
    std::unique_ptr<CommandHandler> handler;

    // `cache`: the cache folder, a folder of the temporary one when not given.
    explicit HostWith(std::vector<ScriptedDialogs::Step> steps = {},
                      std::filesystem::path resources = {},
                      std::optional<std::filesystem::path> cache = std::nullopt)
        : dialogs(std::make_shared<ScriptedDialogs>(std::move(steps))) {
        HostEnvironment env{
            app,     mainThread, dir.path / "config", cache.value_or(dir.path / "cache"),
            dialogs, opener};
        env.resourceDir = std::move(resources);
        handler = makeCommandHandler(env);
    }

    std::filesystem::path configFile() const { return dir.path / "config" / "config.json"; }
    std::filesystem::path at(const std::string& name) const { return dir.path / name; }

    Call start(const std::string& command, const std::string& args = "{}") {
        Call call;
        handler->handle(command, args, call.reply());
        return call;
    }
    // The answer envelope parsed: {"ok":...} or {"err":...}.
    nlohmann::json call(const std::string& command, const std::string& args = "{}") {
        return nlohmann::json::parse(start(command, args).wait());
    }
    // The "ok" value of a call with `args`; a call that gets no answer fails the test.
    nlohmann::json ok(const std::string& command,
                      const nlohmann::json& args = nlohmann::json::object()) {
        const std::string envelope = start(command, args.dump()).wait();
        EXPECT_FALSE(envelope.empty()) << command << " gave no answer";
        return envelope.empty() ? nlohmann::json() : nlohmann::json::parse(envelope).at("ok");
    }
};
using Host = HostWith<RecordingOpener>;

// A file dialog's answer: the path chosen.
inline ScriptedDialogs::Step chooseStep(const std::filesystem::path& p) {
    ScriptedDialogs::Step s;
    s.choose = p;
    return s;
}

// One call answered: the envelope parsed, null when no answer came in time.
inline nlohmann::json callCommand(CommandHandler& handler, const std::string& command,
                                  const nlohmann::json& args = nlohmann::json::object()) {
    Call c;
    handler.handle(command, args.dump(), c.reply());
    const std::string envelope = c.wait();
    return envelope.empty() ? nlohmann::json() : nlohmann::json::parse(envelope);
}

// The JSON lines of a log file, as the fake tools write them.
inline std::vector<nlohmann::json> jsonLines(const std::filesystem::path& p) {
    std::vector<nlohmann::json> out;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// The lines of a log once it holds `count` of them (ten seconds at most): the
// host does not wait for the programs it starts.
inline std::vector<nlohmann::json> waitForLines(const std::filesystem::path& log,
                                                std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto lines = jsonLines(log);
    while (lines.size() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = jsonLines(log);
    }
    return lines;
}

// Runs `work` in a child process after `prepare`; true when `work` said true.
inline bool passesInChild(const std::function<void()>& prepare, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        prepare();
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A `prepare` for passesInChild: no file may grow past 16 bytes, and a write
// past that fails with "File too large" instead of ending the process.
inline void limitFileSizes() {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A handler for the build tools: a temporary directory of its own for the
// work folder, a fixed clock, scripted dialogs and a time limit.
struct ToolHost {
    TempDir dir;
    FakeApp app;
    InlineMainThread mainThread;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<CommandHandler> handler;

    ToolHost(std::int64_t nowMs, std::vector<ScriptedDialogs::Step> steps,
             std::chrono::milliseconds timeLimit, HttpClientFactory httpClients = nullptr)
        : dialogs(std::make_shared<ScriptedDialogs>(std::move(steps))) {
        HostEnvironment env{app,     mainThread, dir.path / "config", dir.path / "cache",
                            dialogs, nullptr};
        env.tempDir = dir.path / "tmp";
        env.clockMs = [nowMs] { return nowMs; };
        env.toolTimeLimit = timeLimit;
        env.httpClients = std::move(httpClients);
        handler = makeCommandHandler(env);
    }

    std::filesystem::path work() const { return dir.path / "tmp" / "c64-quorvel"; }
    void config(const nlohmann::json& value) {
        writeFile(dir.path / "config" / "config.json", value.dump());
    }
    // The answer of a command whose one argument is `payload`.
    nlohmann::json answer(const std::string& command, const nlohmann::json& payload) {
        Call call;
        handler->handle(command, nlohmann::json{{"payload", payload}}.dump(), call.reply());
        return nlohmann::json::parse(call.wait()).at("ok");
    }
};

}  // namespace quorvel::testing
