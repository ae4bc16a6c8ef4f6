#pragma once
// What the product leaves behind when it is killed half-way through: the
// temporary file of a save beside the user's file, and the member folders
// and images of a disk build in the work folder. Each save notes its
// temporary file in a folder of records while it is written; each running
// instance holds a shared lock on a file of the user's cache folder; an
// instance that starts while no other holds it removes what earlier ones
// left, and only names the product itself gives.

#include <filesystem>

#include "platform/work_folder.h"

namespace quorvel {

// From now on every save of this process notes its temporary file in
// `records` while it is written (see replaceFile). Empty: no notes.
void noteUnfinishedWritesIn(const std::filesystem::path& records);

// The note of one temporary file, taken away when it goes out of scope.
class UnfinishedWrite {
  public:
    explicit UnfinishedWrite(const std::filesystem::path& temporary);
    ~UnfinishedWrite();
    UnfinishedWrite(const UnfinishedWrite&) = delete;
    UnfinishedWrite& operator=(const UnfinishedWrite&) = delete;

  private:
    std::filesystem::path note_;
};

// The lock of one running instance: the file "instances.lock" in `folder`
// (the folder of records). No folder: no lock, and never alone.
class InstanceLock {
  public:
    explicit InstanceLock(const std::filesystem::path& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // No other instance held the lock when this one took it.
    bool alone() const { return alone_; }

  private:
    int fd_ = -1;
    bool alone_ = false;
};

// Removes, when `lock` is alone: the temporary files noted in `records`
// (a regular file of this user whose name ends in ".tmp-" and six
// characters), and in the work folder the member folders of disk builds
// ("d64-export-", "run-d64-" or "ultimate-d64-", the call's milliseconds,
// "-" and six characters) with their ".prg" members, unless a build of
// another instance holds one locked (instances with caches of their own
// share the work folder), and the images of
// "d64-export-" and "ultimate-d64-" builds but those of a build whose member
// folder is so held. Run images stay: a VICE started earlier may still read
// one.
void removeLeftovers(const InstanceLock& lock, const WorkFolder& folder,
                     const std::filesystem::path& records);

}  // namespace quorvel
