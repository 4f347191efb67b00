// SPDX-License-Identifier: Apache-2.0
#include "core/platform/Flusher.h"

#include <fcntl.h>
#include <unistd.h>

namespace tw {

// Each thread runs Work until the destructor sets stopping_, and maxWaiting_ bounds the queue that
// Add blocks on.
EFlusher::EFlusher(std::size_t threads, std::size_t maxWaiting) : maxWaiting_(maxWaiting) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

EFlusher::~EFlusher() {
    // Finish runs first so that every queued descriptor is flushed and closed before the workers
    // are told to stop. Any failure it found is not reported from here.
    Finish();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void EFlusher::Add(int fd) {
    std::unique_lock lock(mutex_);
    // The caller sleeps while maxWaiting_ descriptors are queued; a worker's room_.notify_one
    // after each pop wakes it.
    room_.wait(lock, [&] { return waiting_.size() < maxWaiting_; });
    waiting_.push_back(fd);
    ready_.notify_one();
}

bool EFlusher::AddPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // An open failure sets failed_ so that the next Finish reports false, although no descriptor
    // reaches a worker.
    if (fd < 0) {
        std::lock_guard lock(mutex_);
        failed_ = true;
        return false;
    }
    Add(fd);
    return true;
}

bool EFlusher::Finish() {
    std::unique_lock lock(mutex_);
    // busy_ covers a descriptor already popped but not yet closed, so an empty queue alone is not
    // enough. Clearing failed_ makes each Finish report only the failures since the previous one.
    done_.wait(lock, [&] { return waiting_.empty() && busy_ == 0; });
    const bool ok = !failed_;
    failed_ = false;
    return ok;
}

void EFlusher::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        // When woken by stopping_ with descriptors still queued, the worker keeps draining them.
        if (waiting_.empty()) return;  // stopping, and nothing left
        const int fd = waiting_.front();
        waiting_.pop_front();
        ++busy_;
        room_.notify_one();
        // The lock is released around fsync and close so that other workers flush at the same time
        // and Add can keep queueing.
        lock.unlock();
        const bool ok = ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        lock.lock();
        failed_ = failed_ || !ok || !closed;
        --busy_;
        // Only the last outstanding descriptor wakes Finish.
        if (waiting_.empty() && busy_ == 0) done_.notify_all();
    }
}

}  // namespace tw
