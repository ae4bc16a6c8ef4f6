#pragma once
// What command bodies may ask of the running application.

#include <string>

namespace quorvel {

class AppControl {
  public:
    virtual ~AppControl() = default;
    // Ends the application with this exit code, the same way as closing the main window.
    virtual void quit(int exitCode) = 0;
    // Sets the title of the window with this label; unknown labels are ignored.
    virtual void setWindowTitle(const std::string& label, const std::string& title) = 0;
};

}  // namespace quorvel
