// Holds a source tree to the layer table of its ARCHITECTURE.md: first the table itself (every
// folder and entry exists, every entry lies in the row's own folder or in a row above it, so
// the layers have no cycle), then every include of every source file outside the unchecked
// folders. Build trees (a folder holding CMakeCache.txt) and hidden folders are skipped.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace layers {

// One line per fault, "path:line: what (rule)", paths relative to the tree; empty when the
// tree keeps its layers.
std::vector<std::string> CheckLayers(const std::filesystem::path& root);

}  // namespace layers
