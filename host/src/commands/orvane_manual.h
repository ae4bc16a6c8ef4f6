#pragma once
// The Orvane manual, a PDF written with groff at build time and stored in the
// program.

#include <span>

namespace quorvel {

std::span<const unsigned char> orvaneManualPdf();

}  // namespace quorvel
