/*
 * Appends each address or path as one line to the log, under a mutex so that lines never mix.
 */
#include "platform/opener.h"

#include <fstream>

namespace quorvel {

void LoggingOpener::open(const std::string& uri) {
    std::lock_guard lock(mutex_);
    std::ofstream(log_, std::ios::app) << uri << "\n";
}

void LoggingOpener::openPath(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    std::ofstream(log_, std::ios::app) << path.native() << "\n";
}

}  // namespace quorvel
