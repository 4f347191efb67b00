// SPDX-License-Identifier: Apache-2.0
#include "engine/maintenance/FixLinks.h"

#include "engine/commands/CommandRecord.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"
#include "core/strings/Strings.h"
#include "engine/commands/LinkRewriter.h"
#include "engine/commands/RewritePass.h"
#include "engine/html/AttributeText.h"
#include "engine/html/UrlText.h"
#include "engine/model/Changes.h"
#include "engine/model/Iterators.h"
#include "engine/model/Node.h"
#include "engine/model/Site.h"

namespace tw {
namespace {

constexpr int kName = 335;

}  // namespace

ESiteFixLinksCommand::ESiteFixLinksCommand(EAppSite* site, EHtmlNode* file, std::string fromUrl,
                                           std::string toUrl, bool allFiles)
    : EPageLinksCommand(site),
      file_(file),
      fromUrl_(std::move(fromUrl)),
      toUrl_(std::move(toUrl)),
      allFiles_(allFiles) {
    // With a page given, a local fromUrl arrives as that page writes it and is turned into its
    // path from the site's root. SplicesFor compares it with the site-relative paths of the links,
    // so both must be in that form. External URLs are kept as given.
    if (file_ && IsLocalUrl(*file_, fromUrl_)) fromUrl_ = SiteRelativeUrlPath(*file_, fromUrl_);
}

std::string ESiteFixLinksCommand::GetName() const {
    return LoadMessage(kName, {fromUrl_});
}

std::string ESiteFixLinksCommand::Serialize() const {
    // The fields are from, to, and "All" or "Single", and Deserialize reads them back in that
    // order. The page pointer is not among them.
    return Joined(GetClassName(), {fromUrl_, toUrl_, allFiles_ ? "All" : "Single"});
}

bool ESiteFixLinksCommand::Deserialize(std::string_view line) {
    std::vector<std::string> fields = FieldsOf(line);
    // Field 0 is the class name. A line with fewer than three fields, or with an empty from or to,
    // is refused and leaves the command as it was. A missing fourth field, or any text there but
    // "All", reads as a single-page command.
    if (fields.size() < 3 || fields[1].empty() || fields[2].empty()) return false;
    fromUrl_ = fields[1];
    toUrl_ = fields[2];
    allFiles_ = fields.size() > 3 && fields[3] == "All";
    return true;
}

std::vector<EHtmlNode*> ESiteFixLinksCommand::PagesToSearch() const {
    std::vector<EHtmlNode*> pages;
    // In single-page mode the result is just the page, or nothing when no page was given (Ready
    // fails then as well).
    if (!allFiles_) {
        if (file_) pages.push_back(file_);
        return pages;
    }
    // The pages the link maps name; when the link is in neither, every page of the site.
    for (const ELinkMap* map : {&site_->brokenLinks, &site_->untrackedLinks}) {
        // Each entry under fromUrl_ names a page that holds the link. For example, "/img/a.gif"
        // broken in two pages gives two entries. Entries whose page is not an EHtmlNode are
        // skipped.
        auto [from, to] = map->equal_range(fromUrl_);
        for (auto it = from; it != to; ++it)
            if (auto* page = dynamic_cast<EHtmlNode*>(it->second.page)) pages.push_back(page);
        // The broken map wins: the untracked map is consulted only when the broken one yielded no
        // HTML page.
        if (!pages.empty()) return pages;
    }
    // When neither map names the link, every page below the root is searched.
    return PagesBelow(site_->Root());
}

std::vector<Splice> EPageLinksCommand::RetargetLinks(
    EHtmlNode& page, const std::string& content,
    const std::function<std::string(const std::string& sitePath)>& targetOf) const {
    std::vector<Splice> splices;
    // Tags and URLs are cleared before parsing, so only this content's URLs are listed. They are
    // cleared again before returning, so the node keeps no parse of bytes that are about to
    // change.
    page.ClearTags();
    page.ClearUrls();
    // Content the parser could not read gives no splices, which leaves the page unchanged.
    if (!WasRead(page.ParseUrlsOf(content, nullptr))) return splices;
    const UrlContext context = UrlContext::Of(page);
    const std::string& siteDir = site_->GetDirectory();
    std::string base = page.GetDirectory();
    for (const EUrl& url : page.Urls()) {
        // External URLs are not retargeted. A URL whose inclusive end reaches the content's size
        // would splice past the bytes, so it is skipped.
        if (url.IsExternal() || url.end >= content.size()) continue;
        const std::string local = LocalUrlPath(context, url.text);
        // The URLs are walked in document order, so a base href changes the base only for the URLs
        // that follow it.
        if (url.IsBaseHref()) {
            // Relative URLs after the base resolve against the folder it names.
            if (!local.empty())
                base = BaseFolder(local, ResolveToFilePath(local, page.GetDirectory(), siteDir));
            continue;
        }
        if (local.empty()) continue;
        // The callback gets the link's site-relative path. An empty answer means the link is not
        // one to change, and it stays as written.
        const std::string target = targetOf(SiteRelativeUrlPath(page, url.text));
        if (target.empty()) continue;
        // url.end is inclusive, hence end + 1. UrlTextFor writes the target in the same form the
        // URL had, relative to the current base.
        splices.push_back(
            {url.start, url.end + 1, UrlTextFor(url, local, content, base, target, siteDir)});
    }
    page.ClearTags();
    page.ClearUrls();
    return splices;
}

std::vector<Splice> ESiteFixLinksCommand::SplicesFor(EHtmlNode& page,
                                                     const std::string& content) const {
    const std::string& siteDir = site_->GetDirectory();
    // The new target is resolved once, with the site's folder as both base and root, and every
    // matching link gets this same file path.
    const std::string target = ResolveToFilePath(toUrl_, siteDir, siteDir);
    return RetargetLinks(page, content, [&](const std::string& path) {
        // The match ignores letter case, so "/IMG/A.gif" is retargeted when fromUrl_ is
        // "/img/a.gif".
        return EqualsNoCase(path, fromUrl_) ? target : std::string();
    });
}

std::vector<EPageLinksCommand::PagePreview> EPageLinksCommand::Preview() const {
    std::vector<PagePreview> previews;
    // PreviewPages gets the same pages and splice callback as DoIt, so the preview shows the bytes
    // a run would write. The size_t argument is not used.
    if (!Ready()) return previews;
    for (tw::PagePreview& p :
         PreviewPages(PagesToSearch(), [&](EHtmlNode&page, std::size_t, const std::string&bytes) {
             return SplicesFor(page, bytes);
         }))
        previews.push_back(
            {p.page->GetPath(), std::move(p.oldContent), std::move(p.newContent), p.links});
    return previews;
}

bool EPageLinksCommand::DoIt() {
    // These are cleared first, so a refused or cancelled run leaves no earlier run's changes for
    // Record or UndoIt.
    changes_.clear();
    problems_.clear();
    if (!Ready()) return false;
    RewriteOutcome pass = RewritePages(*site_, PagesToSearch(),
                                       [&](EHtmlNode& page, std::size_t, const std::string& bytes) {
                                           return SplicesFor(page, bytes);
                                       });
    // When the pass does not finish, changes_ stays empty and Refresh is not called.
    if (!pass.Finished()) {
        // A cancel or a full disk before the commit: no page was written.
        reversed = true;
        return false;
    }
    changes_ = std::move(pass.changes);
    problems_ = std::move(pass.problems);
    // Refresh runs only after the pass committed, and only with the pages that were actually
    // rewritten.
    Refresh(pass.rewritten);
    // Undo is offered only when some page changed. Problems make DoIt return false even though the
    // changes made are kept and can be undone.
    undoable = !changes_.empty();
    return problems_.empty();
}

bool EPageLinksCommand::UndoIt() {
    // When PagesAsLeft(changes_) fails, undo writes nothing.
    if (!site_ || !PagesAsLeft(changes_)) return false;
    std::vector<std::string> pages;
    // Each changed page is reread after RestorePages, even when some restores failed.
    for (const PageChange& change : changes_) pages.push_back(change.path);
    bool ok = RestorePages(changes_);
    // The pages hold their old bytes again: their links are read anew.
    for (const std::string& path : pages)
        if (auto* page = dynamic_cast<EHtmlNode*>(site_->FindExactNode(path)))
            site_->RefreshPageLinks(page);
    // An empty list tells Refresh that no page was rewritten, so only the reachability and orphan
    // updates happen.
    Refresh({});
    return ok;
}

void ESiteFixLinksCommand::Refresh(const std::vector<EHtmlNode*>& rewritten) {
    // Each rewritten page's link records are moved from the old target to the new one.
    for (EHtmlNode* page : rewritten) site_->FixPageLink(page, fromUrl_, toUrl_);
    // The old and the new target may have gained or lost the pages that reach them.
    const std::string folder = file_ ? file_->GetDirectory() : site_->GetDirectory();
    // The new target may have gained pages that reach it and the old one lost them, so
    // reachability is rechecked for both.
    for (const std::string& url : {toUrl_, fromUrl_}) {
        std::string path = ResolveToFilePath(url, folder, site_->GetDirectory());
        if (ENode* node = site_->FindNode(path)) site_->ReevaluateReachability(node);
    }
    // A single orphan notice is sent after all nodes were rechecked.
    EChanges::Instance().OrphansChanged();
}

// ---- ESiteRelinkCommand ----

ESiteRelinkCommand::ESiteRelinkCommand(EAppSite* site, std::vector<Move> moves)
    : EPageLinksCommand(site), moves_(std::move(moves)) {
    // The index is built here and again after Deserialize, so targets_ always matches moves_.
    Index();
}

void ESiteRelinkCommand::Index() {
    targets_.clear();
    // The outer key is the page ("" for every page), the inner key the old path, compared without
    // case. With two moves from the same path for one page, emplace keeps the first.
    for (const Move& move : moves_) targets_[move.page].emplace(move.from, move.to);
}

std::string ESiteRelinkCommand::GetName() const {
    return moves_.size() == 1
               ? "relink \"" + moves_.front().from + "\""
               : std::string("relink ") + std::to_string(moves_.size()) + " moved files";
}

std::string ESiteRelinkCommand::Serialize() const {
    std::vector<std::string> fields;
    // Each move writes three fields, from, to and page, and Deserialize reads them back in that
    // order.
    for (const Move& move : moves_) fields.insert(fields.end(), {move.from, move.to, move.page});
    return Joined(GetClassName(), fields);
}

bool ESiteRelinkCommand::Deserialize(std::string_view line) {
    std::vector<std::string> fields = FieldsOf(line);
    // After the class name the field count must be a positive multiple of three. For example, 7
    // fields give two moves, while 6 fields are refused. An empty page field restores an
    // every-page move.
    if (fields.size() < 4 || (fields.size() - 1) % 3 != 0) return false;
    moves_.clear();
    for (std::size_t i = 1; i + 2 < fields.size(); i += 3)
        moves_.push_back({fields[i], fields[i + 1], fields[i + 2]});
    Index();
    return true;
}

std::vector<EHtmlNode*> ESiteRelinkCommand::PagesToSearch() const {
    // The pages whose links to the old places are broken now, each once.
    std::vector<EHtmlNode*> pages;
    // A page broken by several moves is listed only once, at the place it was first seen.
    std::set<EHtmlNode*> seen;
    for (const Move& move : moves_) {
        // Only the broken map is searched, because the links to the old places are the ones that
        // are broken now.
        auto [from, to] = site_->brokenLinks.equal_range(move.from);
        for (auto it = from; it != to; ++it)
            if (auto* page = dynamic_cast<EHtmlNode*>(it->second.page);
                page && seen.insert(page).second)
                pages.push_back(page);
    }
    return pages;
}

std::vector<Splice> ESiteRelinkCommand::SplicesFor(EHtmlNode& page,
                                                   const std::string& content) const {
    const std::string& siteDir = site_->GetDirectory();
    // Looked up, not searched: a moved folder makes a pair for each of its files. The pairs
    // of this page come first.
    const auto own = targets_.find(site_->SiteRelativePath(&page));
    const auto every = targets_.find(std::string());
    return RetargetLinks(page, content, [&](const std::string& path) {
        for (const auto& table : {own, every}) {
            if (table == targets_.end()) continue;
            if (const auto it = table->second.find(path); it != table->second.end())
                return ResolveToFilePath(it->second, siteDir, siteDir);
        }
        return std::string();
    });
}

void ESiteRelinkCommand::Refresh(const std::vector<EHtmlNode*>& rewritten) {
    // Rewritten pages have their links read anew from the new bytes.
    for (EHtmlNode* page : rewritten) site_->RefreshPageLinks(page);
    // For each move, the new and the old place are resolved from the site's root and their
    // reachability is rechecked.
    for (const Move& move : moves_)
        for (const std::string& url : {move.to, move.from})
            if (ENode* node = site_->FindNode(
                    ResolveToFilePath(url, site_->GetDirectory(), site_->GetDirectory())))
                site_->ReevaluateReachability(node);
    EChanges::Instance().OrphansChanged();
}

// ---- ESiteFixRedirectsCommand ----

namespace {

// A URL written into a page where it stood: percent-encoded where a quote, a bracket or white
// space would end it, and with "&" as a character reference where references are read.
std::string Written(std::string_view url, UrlSource source) {
    // Character references are written everywhere except in scripts, module imports and style URLs
    // or imports. So "a?x=1&y=2" becomes "a?x=1&amp;y=2" in an href but stays as it is in a
    // script.
    const bool references = source != UrlSource::Script && source != UrlSource::ModuleImport &&
                            source != UrlSource::StyleUrl && source != UrlSource::StyleImport;
    std::string out;
    // All other characters, a '%' included, are copied unchanged.
    for (char c : url) {
        switch (c) {
            case '"':
                out += "%22";
                break;
            case '\'':
                out += "%27";
                break;
            case '<':
                out += "%3C";
                break;
            case '>':
                out += "%3E";
                break;
            case ' ':
                out += "%20";
                break;
            case '\t':
                out += "%09";
                break;
            case '\n':
                out += "%0A";
                break;
            case '\r':
                out += "%0D";
                break;
            case '&':
                out += references ? "&amp;" : "&";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

ESiteFixRedirectsCommand::ESiteFixRedirectsCommand(EAppSite* site, std::vector<Move> moves,
                                                   std::vector<std::string> pages)
    : EPageLinksCommand(site), moves_(std::move(moves)), pages_(std::move(pages)) {}

std::string ESiteFixRedirectsCommand::GetName() const {
    return moves_.size() == 1
               ? "fix moved link \"" + moves_.front().from + "\""
               : std::string("fix ") + std::to_string(moves_.size()) + " moved links";
}

std::string ESiteFixRedirectsCommand::Serialize() const {
    std::vector<std::string> fields;
    // Only from and to are written; pages_ is not among the fields.
    for (const Move& move : moves_) {
        fields.push_back(move.from);
        fields.push_back(move.to);
    }
    return Joined(GetClassName(), fields);
}

bool ESiteFixRedirectsCommand::Deserialize(std::string_view line) {
    std::vector<std::string> fields = FieldsOf(line);
    // The count must be odd and at least three: the class name plus pairs. For example, 5 fields
    // give two moves, while 4 fields are refused.
    if (fields.size() < 3 || fields.size() % 2 == 0) return false;
    moves_.clear();
    for (std::size_t i = 1; i + 1 < fields.size(); i += 2)
        moves_.push_back({fields[i], fields[i + 1]});
    return true;
}

std::vector<EHtmlNode*> ESiteFixRedirectsCommand::PagesToSearch() const {
    std::vector<EHtmlNode*> pages;
    // Paths that no longer name an HTML page are dropped. An empty pages_ means every page of the
    // site.
    for (const std::string& path : pages_)
        if (auto* page = dynamic_cast<EHtmlNode*>(site_->FindExactNode(path)))
            pages.push_back(page);
    return pages_.empty() ? PagesBelow(site_->Root()) : pages;
}

std::vector<Splice> ESiteFixRedirectsCommand::SplicesFor(EHtmlNode& page,
                                                         const std::string& content) const {
    std::vector<Splice> splices;
    page.ClearTags();
    page.ClearUrls();
    if (!WasRead(page.ParseUrlsOf(content, nullptr))) return splices;
    for (const EUrl& url : page.Urls()) {
        // Only external URLs are matched here, and a base href is never rewritten.
        if (!url.IsExternal() || url.IsBaseHref() || url.end >= content.size()) continue;
        const std::uint32_t end = WholeUrlEnd(content, url);
        // The written text runs from url.start through the end WholeUrlEnd gives, inclusive.
        const std::string_view written(content.data() + url.start, end - url.start + 1);
        // As the check gathered it: references decoded, white space around it dropped.
        const MappedText decoded = DecodeCharacterReferences(written, url.start);
        // Surrounding white space is trimmed so the text compares with a Move's from as the check
        // gathered it.
        const auto [first, last] = TrimmedRange(decoded.text);
        const std::string_view text = std::string_view(decoded.text).substr(first, last - first);
        // The first move whose from equals the text exactly is used; the comparison is
        // case-sensitive.
        const auto move = std::find_if(moves_.begin(), moves_.end(),
                                       [&](const Move& m) { return m.from == text; });
        if (move == moves_.end()) continue;
        std::string to = move->to;
        if (const std::size_t hash = text.find('#');
            hash != std::string_view::npos && to.find('#') == std::string::npos)
            to += text.substr(hash);
        // The splice covers only the trimmed text mapped back to the content, so the white space
        // and references around it stay as they were.
        splices.push_back({decoded.Begin(first), decoded.End(last - 1), Written(to, url.source)});
    }
    page.ClearTags();
    page.ClearUrls();
    return splices;
}

void EPageLinksCommand::Record(CommandRecord& record) const {
    // The record gets the last run's changed pages and problems.
    record.pages = changes_;
    record.problems = problems_;
}

}  // namespace tw
