// SPDX-License-Identifier: Apache-2.0
#pragma once
// How the command line prints a path: relative to the current folder when it lies below it
// (as compilers and linters do, so an editor or a CI annotation can open it), else in full;
// in full always when asked.

#include <string>

namespace tw::cli {

class PathShown {
  public:
    // `absolute`: every path printed as it stands (full).
    explicit PathShown(bool absolute = false);
    // Relative to `base` (a folder: a page's), climbing out of it with "../" where needed.
    PathShown(bool absolute, std::string base);
    // The path relative to the current folder when it lies below it ("docs/a.html"), else
    // the full path.
    std::string operator()(const std::string& path) const;
    // The current folder, with a trailing separator.
    const std::string& Base() const { return base_; }
    bool Absolute() const { return absolute_; }

  private:
    bool absolute_;
    bool climb_ = false;
    std::string base_;
};

}  // namespace tw::cli
