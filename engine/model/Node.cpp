// SPDX-License-Identifier: Apache-2.0
#include "engine/model/Node.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "core/log/Log.h"
#include "core/platform/FileUtils.h"
#include "core/platform/WholeFile.h"
#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"
#include "engine/html/Scanner.h"
#include "engine/html/TagReader.h"
#include "engine/model/Iterators.h"
#include "engine/model/Site.h"
#include "engine/model/Visitor.h"

namespace tw {

// ---- ENode ----

namespace {
// Bumped by every node's construction and destruction and read relaxed: comparing two readings
// tells whether any node was made or destroyed in between, without ordering any other memory.
std::atomic<std::uint64_t> generation{0};
}

std::uint64_t ENode::Generation() {
    return generation.load(std::memory_order_relaxed);
}

ENode::~ENode() {
    generation.fetch_add(1, std::memory_order_relaxed);
}

// A given probe supplies existence and attributes, saving a second status query; without one the
// path is queried here.
ENode::ENode(std::string_view path, const FileProbe* probe) : path_(StripTrailingSep(path)) {
    generation.fetch_add(1, std::memory_order_relaxed);
    if (probe) {
        exists_ = probe->exists;
        attributes_ = probe->attributes;
    } else {
        attributes_ = FileAttributes(path_, &exists_);
    }
}

std::unique_ptr<IIterator<ENode*>> ENode::CreateChildIterator() {
    return nullptr;
}

std::string ENode::GetName() const {
    return std::string(PathName(path_));
}

std::string ENode::GetDirectory() const {
    return std::string(PathDirectory(path_));
}

bool ENode::GetAttributeText(std::string& out) const {
    // A system file reports "system" even when hidden too; false when neither applies.
    out = IsSystem() ? "system" : IsHidden() ? "hidden" : "";
    return !out.empty();
}

bool ENode::SetWritable(bool writable) {
    if (!tw::SetWritable(path_, writable)) return false;
    if (writable)
        attributes_ &= ~kAttrReadOnly;
    else
        attributes_ |= kAttrReadOnly;
    return true;
}

std::int64_t ENode::GetFileSize() const {
    return FileSize(path_);
}

// Under a parent the path is the parent's path plus this name; a parentless node keeps its own
// directory, and when that directory is empty but the path began with the separator, the separator
// is kept.
void ENode::RecomputePath() {
    std::string name = GetName();
    if (parent_) {
        path_ = JoinPath(parent_->GetPath(), name);
        return;
    }
    std::string dir = GetDirectory();
    bool absolute = !path_.empty() && path_.front() == kPathSep;
    path_ = dir.empty() && !absolute ? name : dir + kPathSep + name;
}

// The new name stays in the same directory. A symbolic link whose target is gone is still renamed;
// the stored path changes only after the rename succeeds, and only this node's own path changes.
bool ENode::Rename(std::string_view newName) {
    std::string target = GetDirectory() + kPathSep + std::string(newName);
    if (!PathExists(path_) && !IsSymbolicLink(path_)) return false;
    if (!RenamePath(path_, target)) return false;
    path_ = std::move(target);
    return true;
}

// Built from names rather than stored paths: the topmost ancestor's directory D, then each name
// downward, so a top "site" with child "docs" and grandchild "a.html" gives D/site/docs/a.html.
std::string ENode::RebuildPath() const {
    std::vector<const ENode*> chain;
    for (const ENode* n = this; n; n = n->parent_) chain.push_back(n);
    std::string path = chain.back()->GetDirectory();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += kPathSep;
        path += (*it)->GetName();
    }
    return path;
}

void ENode::LogError(int messageId) const {
    ELog::Instance().LogErrorFile(messageId, path_);
}

// ---- EDirNode ----

EDirNode::EDirNode(std::string_view path, const FileProbe* probe) : ENode(path, probe) {
    attributes_ |= kAttrDirectory;
}

EDirNode::~EDirNode() {
    // Children first, each through its own destructor; clear parents so nothing dangles.
    for (auto& child : children_) child->parent_ = nullptr;
    children_.clear();
}

bool EDirNode::Accept(EVisitor& visitor) {
    return visitor.VisitDir(this);
}

// Letter case is ignored first and byte order only breaks ties: "A.html" and "a.html" are equal
// ignoring case, then "A.html" sorts first because 'A' is below 'a'.
bool EDirNode::PathLess(const std::string& a, const std::string& b) {
    int c = CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

// Matches a child's full path or its last name. An exact match returns at once; otherwise the
// first case-insensitive match in sorted order is given and true returned. `found` is written only
// when not null.
bool EDirNode::FindChild(std::string_view name, ENode** found) {
    ENode* first = nullptr;
    for (const auto& child : children_) {
        const std::string& path = child->GetPath();
        std::string_view childName = PathName(path);
        if (path == name || childName == name) {
            if (found) *found = child.get();
            return true;
        }
        if (!first && (EqualsNoCase(path, name) || EqualsNoCase(childName, name)))
            first = child.get();
    }
    if (first && found) *found = first;
    return first != nullptr;
}

std::unique_ptr<IIterator<ENode*>> EDirNode::CreateChildIterator() {
    return std::make_unique<TIterStl<std::vector<std::unique_ptr<ENode>>, ENode*>>(&children_);
}

void EDirNode::AddChild(std::unique_ptr<ENode> child) {
    // A null child is ignored.
    if (!child) return;
    child->parent_ = this;
    // Binary insertion keeps the order a sort after every insertion would give, without the
    // quadratic cost of re-sorting large folders.
    auto at = std::upper_bound(
        children_.begin(), children_.end(), child,
        [](const auto& a, const auto& b) { return PathLess(a->GetPath(), b->GetPath()); });
    children_.insert(at, std::move(child));
}

void EDirNode::AddChildren(std::vector<std::unique_ptr<ENode>> children) {
    for (auto& child : children) {
        if (!child) continue;
        child->parent_ = this;
        // All children are appended first and sorted once, instead of one binary insertion each.
        children_.push_back(std::move(child));
    }
    // Stable, so that equal paths keep the order of insertion, as with AddChild.
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        return PathLess(a->GetPath(), b->GetPath());
    });
}

// Hands ownership back to the caller with the parent link cleared; nullptr when the node is not a
// child here.
std::unique_ptr<ENode> EDirNode::RemoveChild(ENode* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<ENode> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

// ---- EFileNode ----

EFileNode::EFileNode(std::string_view path, const FileProbe* probe)
    : EFileNode(path, probe, false) {}

EFileNode::EFileNode(std::string_view path, const FileProbe* probe, bool text)
    : ENode(path, probe) {
    // A file the caller calls text counts as ASCII whenever it exists, without reading it;
    // otherwise the given probe or a fresh probe of the path decides.
    if (text)
        isAscii_ = exists_;
    else if (probe)
        isAscii_ = probe->IsAsciiText();
    else
        isAscii_ = FileProbe(path).IsAsciiText();
}

bool EFileNode::Accept(EVisitor& visitor) {
    return visitor.VisitFile(this);
}

void EFileNode::ClearLineTable() {
    // Swapping with an empty vector releases the table's memory, which clear alone would keep.
    std::vector<std::int32_t>().swap(lineTable_);
    lineScanEnd_ = 0;
    lineTableDone_ = false;
    lineAfterCr_ = false;
}

void EFileNode::FeedLineEnds(const char* data, std::uint32_t size, std::uint32_t offset) {
    // Only a block starting exactly where the scan ended is taken; any gap or overlap stops the
    // feeding, and FinishLineTable then never marks that table done.
    if (!lineTableDone_ && offset == lineScanEnd_) AppendLineEnds(data, size, offset);
}

void EFileNode::AppendLineEnds(const char* data, std::uint32_t size, std::uint32_t offset) {
    // A CR LF pair is one line end, recorded at the CR (also across blocks).
    const char* end = data + size;
    const char* p = data;
    // The previous block ended on a CR, so an LF opening this block belongs to that line end and
    // is skipped.
    if (lineAfterCr_ && size > 0 && *p == '\n') ++p;
    lineAfterCr_ = false;
    // Most files end their lines with LF alone: their ends are found sixteen bytes at a time,
    // in the same pass that looks for a CR. A range that holds one is read again byte by byte.
    const std::size_t kept = lineTable_.size();
    const auto base = static_cast<std::int32_t>(offset + (p - data));
    const bool lfOnly = ForEachByte(
        p, static_cast<std::size_t>(end - p), '\n', '\r',
        [&](std::size_t i) { lineTable_.push_back(base + static_cast<std::int32_t>(i)); });
    if (!lfOnly) {
        // A CR was seen: the LF ends pushed by the fast pass are dropped and the range is scanned
        // again byte by byte. Example: "a\r\nb\n" records 1 (the CR) and 4; finishing adds 5.
        lineTable_.resize(kept);
        for (; p < end; ++p) {
            if (*p == '\n') {
                lineTable_.push_back(static_cast<std::int32_t>(offset + (p - data)));
            } else if (*p == '\r') {
                lineTable_.push_back(static_cast<std::int32_t>(offset + (p - data)));
                if (p + 1 < end) {
                    if (p[1] == '\n') ++p;
                } else {
                    // A CR as the block's last byte: the next block decides whether an LF
                    // completes it.
                    lineAfterCr_ = true;
                }
            }
        }
    }
    lineScanEnd_ = offset + size;
}

void EFileNode::FinishLineTable(std::uint32_t length) {
    if (lineTableDone_ || lineScanEnd_ != length) return;
    // The length is the last entry, so a last line without a line end still has an end; only added
    // when the fed blocks covered the whole file.
    lineTable_.push_back(static_cast<std::int32_t>(length));
    lineTableDone_ = true;
}

bool EFileNode::BuildLineTable() {
    ClearLineTable();
    lineTableDone_ = true;  // what is read is what is used, even after a failure
    int fd = OpenRegularFile(path_);
    if (fd < 0) {
        LogError(30016);
        return false;
    }
    char block[65536];
    std::uint32_t offset = 0;
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            ::close(fd);
            LogError(30017);
            return false;
        }
        if (n == 0) break;
        AppendLineEnds(block, static_cast<std::uint32_t>(n), offset);
        offset += static_cast<std::uint32_t>(n);
    }
    ::close(fd);
    // The file's length closes the table, as FinishLineTable does for a fed one.
    lineTable_.push_back(static_cast<std::int32_t>(offset));
    return true;
}

std::uint32_t EFileNode::LineFromOffset(std::uint32_t offset) {
    std::size_t hint = 0;
    return LineFromOffset(offset, hint);
}

std::uint32_t EFileNode::LineFromOffset(std::uint32_t offset, std::size_t& hint) {
    // A table still being fed answers for the part it covers; anything else needs the whole.
    if (!lineTableDone_ && offset >= lineScanEnd_) BuildLineTable();
    const std::size_t n = lineTable_.size();
    if (n == 0) return 1;
    auto before = [offset](std::int32_t entry) {
        return static_cast<std::uint32_t>(entry) < offset;
    };
    // The first line end at or after the offset: a few entries on from the hint, when the
    // hint is not past it, else found by halves.
    std::size_t k = hint <= n && (hint == 0 || before(lineTable_[hint - 1])) ? hint : 0;
    for (int steps = 0; k < n && before(lineTable_[k]); ++k)
        if (++steps == 8) {
            const auto from = lineTable_.begin() + static_cast<std::ptrdiff_t>(k);
            k = static_cast<std::size_t>(std::partition_point(from, lineTable_.end(), before) -
                                         lineTable_.begin());
            break;
        }
    hint = k;
    return static_cast<std::uint32_t>(lineTableDone_ ? std::min(k + 1, n) : k + 1);
}

// ---- EHtmlNode ----

namespace {

// Given lists win; otherwise the current lists are fetched once into `current`, which holds them
// alive for the caller's whole constructor.
const HtmlLists& ListsOr(const HtmlLists* lists, std::shared_ptr<const HtmlLists>& current) {
    if (lists) return *lists;
    if (!current) current = HtmlLists::Current();
    return *current;
}

}  // namespace

EHtmlNode::EHtmlNode(std::string_view path, const FileProbe* probe, const HtmlLists* lists)
    : EHtmlNode(path, probe, lists, {}) {}

EHtmlNode::EHtmlNode(std::string_view path, const FileProbe* probe, const HtmlLists* given,
                     std::shared_ptr<const HtmlLists> current)
    : EFileNode(path, probe, ListsOr(given, current).IsHtmlByExtension(path)) {
    if (!exists_) return;
    const HtmlLists* lists = &ListsOr(given, current);
    std::optional<FileProbe> own;
    // Without a probe one is made here once and reused for the checks below.
    if (!probe) probe = &own.emplace(path_);
    // Only a regular file is read as a page: a FIFO or device named "x.html" is just a file.
    if (!probe->isRegular) return;
    isHtml_ = lists->IsHtml(path_, *probe);
    // A page counts as ASCII whatever the extension rule said.
    if (isHtml_) isAscii_ = true;
    // A stylesheet is a non-HTML regular file with the extension "css", in any letter case.
    isStyleSheet_ = !isHtml_ && EqualsNoCase(PathExtension(path_), "css");
}

EHtmlNode::~EHtmlNode() = default;

bool EHtmlNode::Accept(EVisitor& visitor) {
    return visitor.VisitHtml(this);
}

EHtmlNode::PageReading& EHtmlNode::Reading() {
    // The reading block is made only on first use.
    if (!reading_) reading_ = std::make_unique<PageReading>();
    return *reading_;
}

// Called when the URLs go, not when only the tags go: a caller may clear the tags while it
// still holds the page's list of URLs.
void EHtmlNode::DropReadingIfEmpty() {
    // The block goes only when all four of its lists are empty.
    if (reading_ && reading_->tags.empty() && reading_->urls.empty() &&
        reading_->fragmentRefs.empty() && reading_->anchorIds.empty())
        reading_.reset();
}

bool EHtmlNode::HasChildren() {
    // A page reduced by KeepOnlyTargets keeps its children through walkCount_; otherwise it has
    // children when at least one URL is local, not a base URL and has a target.
    return walkCount_ > 0 || (reading_ && !TIterWeb(&reading_->urls).IsDone());
}

std::unique_ptr<IIterator<ENode*>> EHtmlNode::CreateChildIterator() {
    // Children come from the site's back-link queue at queuedAt_, capped at walkCount_ and at the
    // span's size.
    if (walkCount_ > 0 && site_) {
        std::span<ENode* const> queued = site_->backLinks.Queued(queuedAt_, this);
        return std::make_unique<TIterSpan>(
            queued.first(std::min<std::size_t>(walkCount_, queued.size())));
    }
    // Without a reading block the web iterator gets null and is done at once.
    return std::make_unique<TIterWeb>(reading_ ? &reading_->urls : nullptr);
}

ParseResult EHtmlNode::ParseTags(ESection* section) {
    // Tags already kept are not read again.
    if (tagsParsed_) return ParseResult::Ok;
    EScannerFile scanner(path_);
    return ReadTagsFrom(scanner, section);
}

ParseResult EHtmlNode::ReadTagsFrom(EScannerFile& scanner, ESection* section) {
    std::vector<ETag>& tags = Tags();
    tags.clear();
    ParseResult status = StreamTagsFrom(scanner, section, nullptr, nullptr,
                                        [&tags](ETag& tag) { tags.push_back(std::move(tag)); });
    // Set after StreamTagsFrom, which clears the flag: only this full read marks the tags as kept,
    // and not for an unreadable file.
    tagsParsed_ = status != ParseResult::Unreadable;
    return status;
}

ParseResult EHtmlNode::StreamTagsFrom(EScannerFile& scanner, ESection* section,
                                      const TagInterest* interest,
                                      std::vector<std::uint32_t>* anchors,
                                      const std::function<void(ETag&)>& sink) {
    if (!scanner.IsOpen()) return ParseResult::Unreadable;
    const bool feedLines = !lineTableDone_;
    // The line table is fed only while incomplete and cleared first, so feeding starts at offset 0
    // as FeedLineEnds' contiguity check needs.
    if (feedLines) {
        ClearLineTable();
        scanner.SetLineSink(this);
    }
    ParseResult status = ReadAllTags(scanner, sink, section, this, 0, interest, anchors);
    if (feedLines) FinishLineTable(scanner.Length());
    // A streamed read hands tags to the sink and keeps none.
    tagsParsed_ = false;
    return status;
}

void EHtmlNode::ClearTags() {
    if (reading_) std::vector<ETag>().swap(reading_->tags);
    // The line table goes with the tags.
    ClearLineTable();
    tagsParsed_ = false;
}

void EHtmlNode::ClearUrls() {
    if (reading_) {
        std::vector<EUrl>().swap(reading_->urls);
        std::vector<FragmentRef>().swap(reading_->fragmentRefs);
        std::vector<std::uint32_t>().swap(reading_->anchorIds);
    }
    DropReadingIfEmpty();
    // Reset so the page no longer reports back-link children either.
    walkCount_ = 0;
    urlsParsed_ = false;
}

std::unique_ptr<EHtmlNode::PageReading> EHtmlNode::KeepOnlyTargets(std::uint32_t queuedAt,
                                                                   std::uint32_t walkCount) {
    std::unique_ptr<PageReading> released;
    // With no tags left the whole reading block is handed to the caller instead of being freed
    // here; otherwise the URLs are cleared in place and nullptr returned.
    if (reading_ && reading_->tags.empty()) released = std::move(reading_);
    ClearUrls();
    // Set after ClearUrls, which zeroes walkCount_.
    queuedAt_ = queuedAt;
    walkCount_ = walkCount;
    return released;
}

std::string EHtmlNode::GetBaseDirectory(bool fromNames) const {
    std::string dir;
    // A base node wins, then the page's own folder when no base href was read; a base href is
    // returned as it stands, with no separator added.
    if (baseNode) {
        dir = fromNames ? baseNode->RebuildPath() : baseNode->GetPath();
    } else if (baseHref.empty()) {
        dir = fromNames ? std::string(PathDirectory(RebuildPath())) : GetDirectory();
    } else {
        return baseHref;
    }
    // A folder always ends in the separator: a page at "/s/a.html" gives "/s/".
    if (dir.empty() || dir.back() != kPathSep) dir += kPathSep;
    return dir;
}

// ---- ENodeCreator ----

ENodeCreator::ENodeCreator() : lists_(HtmlLists::Current()) {}

std::unique_ptr<ENode> ENodeCreator::Create(std::string_view path, bool isLink) {
    FileProbe probe(path);
    return Create(path, isLink, probe);
}

std::unique_ptr<ENode> ENodeCreator::Create(std::string_view path, bool isLink,
                                            const struct ::stat* status) {
    FileProbe probe(path, status);
    return Create(path, isLink, probe);
}

std::unique_ptr<ENode> ENodeCreator::Create(std::string_view path, bool isLink, FileProbe& probe) {
    if (probe.isDirectory && isLink) {
        // A linked folder is a shortcut: its files belong where they really are (outside the
        // site, or in the site under their own path), not to every path that reaches them.
        probe.isDirectory = false;
        probe.attributes &= ~std::uint32_t{0x10};
        return std::make_unique<EFileNode>(path, &probe);
    }
    if (probe.isDirectory) return std::make_unique<EDirNode>(path, &probe);
    // Each non-folder is first made as a page; only one that reads links is kept, and any other is
    // made again as a plain file from the same probe, with no second status query.
    auto page = std::make_unique<EHtmlNode>(path, &probe, lists_.get());
    if (page->IsLinkSource()) return page;
    return std::make_unique<EFileNode>(path, &probe);
}

bool IsHtmlFile(std::string_view path) {
    if (path.empty() || IsFolder(path)) return false;
    // A throwaway page node applies the same HTML rule as the tree.
    return EHtmlNode(path).IsHtml();
}

}  // namespace tw
