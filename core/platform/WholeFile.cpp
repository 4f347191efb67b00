// SPDX-License-Identifier: Apache-2.0
#include "core/platform/WholeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/platform/Flusher.h"
#include "core/strings/PathText.h"

namespace tw {

// Closes the descriptor held before taking the new one; Reset() with no argument just closes and
// empties.
void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int OpenRegularFile(const std::string& path, struct ::stat* st) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct ::stat own;
    // Status goes into the caller's struct when given, else into a local one, so the regular-file
    // check always has one to read.
    struct ::stat& status = st ? *st : own;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        // errno is set after close so that close cannot overwrite it.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    struct ::stat st;
    int fd = OpenRegularFile(path, &st);
    if (fd < 0) return false;
    // Asking for one byte more than the status says: a short read of exactly the size is the
    // end of the file, so a file that did not grow meanwhile takes a single read.
    const std::size_t at = out.size();
    // For example, a 10-byte file gets want 11: the read returns 10, got equals the size, and the
    // loop ends after one read.
    std::size_t want = static_cast<std::size_t>(st.st_size) + 1;
    out.resize(at + want);
    std::size_t got = 0;
    ssize_t n = 0;
    for (;;) {
        n = ::read(fd, out.data() + at + got, want - got);
        // An interrupted read is retried without counting anything.
        if (n < 0 && errno == EINTR) continue;
        // End of file (for instance a file that shrank) or an error ends the loop; n tells the two
        // apart afterwards.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (got < want && got == static_cast<std::size_t>(st.st_size)) break;
        if (got == want) {  // the file grew: read on in larger steps
            want += want;
            out.resize(at + want);
        }
    }
    ::close(fd);
    // The spare byte is dropped. Bytes read before an error stay appended to `out`, even though
    // the result is false.
    out.resize(at + got);
    return n >= 0;
}

bool ForEachLineOf(const std::string& path, const std::function<void(std::string_view)>& f) {
    // UniqueFd closes the descriptor on every return path.
    UniqueFd fd(OpenRegularFile(path));
    if (fd.get() < 0) return false;
    constexpr std::size_t kBlock = 64 * 1024;
    std::string buffer;  // a line begun in the last block, then the block read after it
    for (;;) {
        const std::size_t kept = buffer.size();
        buffer.resize(kept + kBlock);
        ssize_t n;
        while ((n = ::read(fd.get(), buffer.data() + kept, kBlock)) < 0 && errno == EINTR) {
        }
        // Lines already passed to `f` stay delivered when a later read fails.
        if (n < 0) return false;
        buffer.resize(kept + static_cast<std::size_t>(n));
        if (n == 0) break;
        std::string_view rest(buffer);
        // Only line feeds split lines, so a carriage return before one is passed on to `f`.
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
            f(rest.substr(0, end));
            rest.remove_prefix(end + 1);
        }
        // Keeps just the unfinished tail. For example, a block "ab\ncd" calls f("ab") and leaves
        // "cd" for the next block.
        buffer.erase(0, buffer.size() - rest.size());
    }
    if (!buffer.empty()) f(buffer);  // a last line without a line feed
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write that accepts nothing would otherwise loop forever, so it is reported as EIO.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool SyncFolder(const std::string& folder) {
    // An empty folder means the current one, and O_DIRECTORY makes the open fail for anything that
    // is not a folder.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool FlushToDisk(const std::vector<std::string>& paths) {
    EFlusher flusher;
    bool ok = true;
    // AddPath is called before `&& ok`, so every path is handed over even after an earlier
    // failure.
    for (const std::string& path : paths) ok = flusher.AddPath(path) && ok;
    // Finish runs whatever the earlier results were, for the same reason.
    return flusher.Finish() && ok;
}

namespace {

// Fills the new temporary file `fd` and renames it over `path`.
bool FillAndReplace(int fd, const std::string& temp, const std::string& path,
                    std::string_view bytes, mode_t mode) {
    // The mode is set and the data synced before the rename, so the file appears under its name
    // already complete with its permissions.
    bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // The first error is saved because the close and unlink that follow could overwrite errno.
    int error = ok ? 0 : errno;
    // A close error counts only when every earlier step succeeded, so the first error is the one
    // reported.
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, error = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    // The replacement has already happened, so a failed folder sync does not turn the result into
    // false.
    SyncFolder(std::string(PathDirectory(path)));
    return true;
}

}  // namespace

bool FileLooksBinary(const std::string& path) {
    UniqueFd fd(OpenRegularFile(path));
    if (fd.get() < 0) return false;
    char head[kBinaryProbeBytes];
    // Reads at most kBinaryProbeBytes from offset 0; an empty or unreadable file gives false.
    const ssize_t n = ::pread(fd.get(), head, sizeof head, 0);
    return n > 0 && LooksBinary({head, static_cast<std::size_t>(n)});
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    // mkstemp fills in the XXXXXX; the temporary file sits beside the target, so the rename stays
    // within one file system.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    return FillAndReplace(fd, temp, path, bytes, mode);
}

AtomicFileWriter::AtomicFileWriter(std::string path)
    : path_(std::move(path)), temp_(path_ + ".XXXXXX") {
    // A failed mkstemp leaves fd_ at -1 and keeps its errno in error_ for Commit to report.
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) error_ = errno;
}

// After a Commit, fd_ is -1, so nothing is closed or removed here; otherwise the uncommitted
// temporary file is deleted.
AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
}

void AtomicFileWriter::Append(std::string_view bytes) {
    constexpr std::size_t kBlock = 64 * 1024;
    // Once an error is recorded, further pieces are dropped.
    if (!Ok()) return;
    buffer_ += bytes;
    // Pieces collect until 64 KB before being written, so many small appends do not each become a
    // write.
    if (buffer_.size() >= kBlock) Drain();
}

void AtomicFileWriter::Drain() {
    if (Ok() && !WriteAll(fd_, buffer_)) error_ = errno;
    // The buffer is emptied even on failure; error_ keeps the outcome.
    buffer_.clear();
}

bool AtomicFileWriter::Commit(mode_t mode) {
    Drain();
    if (!Ok()) {
        // With no recorded error, a negative fd_ means an earlier Commit already took the file,
        // which is reported as EBADF.
        errno = error_ ? error_ : EBADF;
        return false;
    }
    const int fd = std::exchange(fd_, -1);  // FillAndReplace closes it, or removes the file
    // The bytes are already in the file, so FillAndReplace is given none and only sets the mode,
    // syncs and renames.
    return FillAndReplace(fd, temp_, path_, {}, mode);
}

bool WriteFileAtomicallyVia(const std::string& path, std::string_view bytes, mode_t mode,
                            const std::string& temp) {
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    return FillAndReplace(fd, temp, path, bytes, mode);
}

bool WriteInPlace(const std::string& path, std::string_view bytes) {
    // No O_TRUNC: the old bytes stay until overwritten, and the length is cut only after all new
    // bytes are written.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd.get(), bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin.
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    // Truncating drops the old tail when the new content is shorter; fsync then flushes both the
    // data and the length.
    return ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.get()) == 0;
}

}  // namespace tw
