#pragma once
// Everything the window shell needs at start-up, built once on its own thread.

#include <vector>

#include "app/page_files.h"

namespace quorvel {

struct ApplicationContext {
    PageFileTable pages;
    std::vector<unsigned char> iconPixels;  // 512 x 512 RGBA
};

ApplicationContext buildApplicationContext();

}  // namespace quorvel
