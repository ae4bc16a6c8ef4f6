// What a killed instance leaves behind, removed at the next start: only the
// product's own names, only where it wrote them, and never while another
// instance runs.
#include "platform/leftovers.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <vector>

#include "bridge_test_support.h"
#include "platform/file_replace.h"

namespace quorvel {
namespace leftovers_test {

namespace fs = std::filesystem;
using testing::writeFile;

std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename());
    return out;
}

// A child that starts a save and dies before its rename, as a kill would
// leave it: the temporary file beside the user's file and its note.
void killedDuringASave(const fs::path& records, const fs::path& temporary) {
    const pid_t child = ::fork();
    if (child == 0) {
        noteUnfinishedWritesIn(records);
        writeFile(temporary, "half a source");
        new UnfinishedWrite(temporary);  // never taken away: the process dies
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST(Leftovers, AKilledSaveAndDiskBuildAreClearedAtTheNextStart) {
    testing::TempDir dir;
    const fs::path user = dir.path / "project";
    const fs::path cache = dir.path / "cache";
    const fs::path work = dir.path / "tmp" / "c64-quorvel";
    killedDuringASave(cache / "unfinished-saves", user / "main.nq.tmp-Ab12Cd");
    writeFile(user / "main.nq", "the source");
    writeFile(user / "notes.tmp-Xy34Zw", "the user's own file, never noted");
    writeFile(work / "d64-export-1700000000123-Qw12Er" / "d64-export-1700000000123-0.prg", "m");
    writeFile(work / "run-d64-1700000000123-Ty34Ui" / "run-d64-1700000000123-1.prg", "m");
    writeFile(work / "d64-export-1700000000123.d64", "image half built");
    writeFile(work / "ultimate-d64-1700000000123-2.d64", "image half built");
    writeFile(work / "program.prg.tmp-Op56As", "half a program");
    writeFile(work / "run-d64-1700000000123.d64", "a run image VICE may still read");
    writeFile(work / "d64-export-notes" / "keep.prg", "not a name the product gives");
    writeFile(work / "d64-export-1700000000123-Gh78Jk" / "user.txt", "not a member");
    writeFile(work / "d64-export-1700000000123-Gh78Jk" / "d64-export-1700000000123-0.prg", "m");
    fs::permissions(work, fs::perms::owner_all);

    // another instance still running: nothing goes
    {
        InstanceLock running(cache / "unfinished-saves");
        InstanceLock starting(cache / "unfinished-saves");
        EXPECT_TRUE(running.alone());
        EXPECT_FALSE(starting.alone());
        removeLeftovers(starting, WorkFolder(dir.path / "tmp"), cache / "unfinished-saves");
        EXPECT_TRUE(fs::exists(user / "main.nq.tmp-Ab12Cd"));
        EXPECT_TRUE(fs::exists(work / "d64-export-1700000000123.d64"));
    }

    testing::FakeApp app;
    testing::InlineMainThread mainThread;
    HostEnvironment env{app, mainThread, dir.path / "config", cache, nullptr, nullptr};
    env.tempDir = dir.path / "tmp";
    const auto handler = makeCommandHandler(env);
    EXPECT_EQ(names(user), (std::set<std::string>{"main.nq", "notes.tmp-Xy34Zw"}));
    EXPECT_EQ(names(work), (std::set<std::string>{"run-d64-1700000000123.d64", "d64-export-notes",
                                                  "d64-export-1700000000123-Gh78Jk"}));
    EXPECT_EQ(names(work / "d64-export-1700000000123-Gh78Jk"), std::set<std::string>{"user.txt"});
    EXPECT_EQ(names(cache / "unfinished-saves"), std::set<std::string>{"instances.lock"});

    // a save of this instance that ends leaves no note behind
    ASSERT_FALSE(replaceFile(user / "main.nq", "new source"));
    EXPECT_EQ(names(cache / "unfinished-saves"), std::set<std::string>{"instances.lock"});
}

// The temporary file of a save is noted before it exists: at no moment of a
// save is there a file beside the user's that no note names, so a kill at any
// point leaves nothing the next start does not remove.
TEST(Leftovers, ASaveNotesItsTemporaryFileBeforeCreatingIt) {
    testing::TempDir dir;
    const fs::path user = dir.path / "project";
    const fs::path records = dir.path / "cache" / "unfinished-saves";
    writeFile(user / "main.nq", "the source");
    noteUnfinishedWritesIn(records);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    const int inRecords = ::inotify_add_watch(watch, records.c_str(), IN_CREATE);
    const int inUser = ::inotify_add_watch(watch, user.c_str(), IN_CREATE);
    ASSERT_TRUE(inRecords >= 0 && inUser >= 0);
    ASSERT_FALSE(replaceFile(user / "main.nq", "new source"));
    noteUnfinishedWritesIn({});

    // the folders' creations in the order they happened
    std::vector<int> order;
    alignas(inotify_event) char buf[4096];
    const ssize_t n = ::read(watch, buf, sizeof buf);
    ::close(watch);
    for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
        order.push_back(event->wd);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order, (std::vector<int>{inRecords, inUser}));
}

}  // namespace leftovers_test
}  // namespace quorvel
