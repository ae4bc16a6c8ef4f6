/*
 * Bundles the embedded page table with the icon pixels and throws when the start page is missing
 * from the table.
 */
#include "app/app_context.h"

#include <stdexcept>

#include "app/app_config.h"

namespace quorvel {

ApplicationContext buildApplicationContext() {
    ApplicationContext ctx{PageFileTable::embedded(), config::defaultIconPixels()};
    if (!ctx.pages.contains(std::string("/") + config::kStartPage)) {
        throw std::runtime_error("the page files hold no start page");
    }
    return ctx;
}

}  // namespace quorvel
