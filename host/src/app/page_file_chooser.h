#pragma once
// The page's file inputs (<input type="file">) answered by the dialog service,
// so a scripted dialog picks the file in tests as a user would in the window.

#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace quorvel {

// The files to hand to the page, or nothing when the choice was cancelled (or
// the dialog failed). The dialog service picks one file, which also answers an
// input that takes several.
std::optional<std::vector<std::string>> answerPageFileChoice(DialogService& dialogs);

}  // namespace quorvel
