// SPDX-License-Identifier: Apache-2.0
#include "engine/html/UrlMemo.h"

namespace tw {
namespace {

thread_local SharedUrlMemos* tCurrent = nullptr;

}  // namespace

SharedUrlMemos::Scope::Scope() : own_(std::make_unique<SharedUrlMemos>()), outer_(tCurrent) {
    tCurrent = own_.get();
}

SharedUrlMemos::Scope::~Scope() {
    tCurrent = outer_;
}

UrlMemo* SharedUrlMemos::For(const void* site, std::string_view baseDirectory) {
    return tCurrent ? tCurrent->Find(site, baseDirectory) : nullptr;
}

UrlMemo* SharedUrlMemos::Find(const void* site, std::string_view baseDirectory) {
    Folder* oldest = &folders_[0];
    for (Folder& f : folders_) {
        if (f.used != 0 && f.site == site && f.base == baseDirectory) {
            f.used = ++clock_;
            return &f.memo;
        }
        if (f.used < oldest->used) oldest = &f;
    }
    oldest->site = site;
    oldest->base.assign(baseDirectory);
    // A folder given up may have held thousands of paths (an index's): its room goes with it.
    oldest->memo.Release();
    oldest->used = ++clock_;
    return &oldest->memo;
}

}  // namespace tw
