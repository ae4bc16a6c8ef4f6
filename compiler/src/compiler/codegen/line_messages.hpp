// Where the emitter and the zero page report a message about the statement being compiled: a
// branch out of reach, the zero page or the temporaries full.
#pragma once

#include <string_view>

namespace orvane::codegen {

class LineMessages {
  public:
    virtual void add_line_message(std::string_view text) = 0;

  protected:
    ~LineMessages() = default;
};

}  // namespace orvane::codegen
