// SPDX-License-Identifier: Apache-2.0
#pragma once
// How the command line prints a path: relative to the current folder (as compilers and
// linters do, so an editor or a CI annotation can open it), or absolute when asked.

#include <string>

namespace tw::cli {

class PathShown {
  public:
    // `absolute`: every path printed as it stands (full).
    explicit PathShown(bool absolute = false);
    // Relative to `base` (a folder) instead of the current folder.
    PathShown(bool absolute, std::string base);
    // The path relative to the current folder ("docs/a.html", "../site/a.html"); a path with
    // nothing in common with it but the root stays absolute.
    std::string operator()(const std::string& path) const;
    // The current folder, with a trailing separator.
    const std::string& Base() const { return base_; }
    bool Absolute() const { return absolute_; }

  private:
    bool absolute_;
    std::string base_;
};

}  // namespace tw::cli
