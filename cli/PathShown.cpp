// SPDX-License-Identifier: Apache-2.0
#include "cli/PathShown.h"

#include <unistd.h>

#include <climits>

namespace tw::cli {

PathShown::PathShown(bool absolute) : absolute_(absolute) {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer)) base_ = buffer;
    if (base_.empty() || base_.back() != '/') base_ += '/';
}

PathShown::PathShown(bool absolute, std::string base)
    : absolute_(absolute), climb_(true), base_(std::move(base)) {
    if (base_.empty() || base_.back() != '/') base_ += '/';
}

std::string PathShown::operator()(const std::string& path) const {
    if (absolute_ || path.empty() || path.front() != '/') return path;
    if (path + '/' == base_ || path == base_) return ".";
    // Below the folder: the rest of the path.
    if (path.starts_with(base_)) return path.substr(base_.size());
    // Elsewhere, on a terminal, the whole path: it means the same wherever the output is read
    // ("../../../tmp/x" would depend on the folder). A page's links climb to it instead, so
    // that the page works wherever it is published beside the site.
    if (!climb_) return path;
    std::size_t common = 0;
    for (std::size_t i = 0; i < base_.size() && i < path.size() && base_[i] == path[i]; ++i)
        if (base_[i] == '/') common = i + 1;
    if (common <= 1) return path;
    std::string out;
    for (std::size_t i = common; i < base_.size(); ++i)
        if (base_[i] == '/') out += "../";
    return out + path.substr(common);
}

}  // namespace tw::cli
