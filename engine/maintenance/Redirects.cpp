// SPDX-License-Identifier: Apache-2.0
#include "engine/maintenance/Redirects.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/log/Section.h"
#include "core/platform/FileUtils.h"
#include "core/platform/ProgramFolders.h"
#include "core/platform/WholeFile.h"
#include "core/strings/PathText.h"
#include "engine/commands/WriteAhead.h"
#include "engine/html/UrlText.h"
#include "engine/model/Iterators.h"
#include "engine/model/Node.h"
#include "engine/model/Site.h"

namespace tw {
namespace {

// The path part of the address the site is served under: "/~me" for "example.org/~me".
std::string ServerPath(const EAppSite& site) {
    std::string server = NormalizeServer(site.GetServer());
    if (const std::size_t scheme = server.find("://"); scheme != std::string::npos)
        server.erase(0, scheme + 3);
    const std::size_t slash = server.find('/');
    return slash == std::string::npos ? std::string()
                                      : std::string(StripTrailingSep(server.substr(slash)));
}

// A regular expression that matches the text alone.
std::string Literal(std::string_view text) {
    // Example: "/a.b(1).html" becomes "/a\.b\(1\)\.html", so nginx matches the dot and the
    // parentheses as themselves.
    std::string out;
    for (char c : text) {
        if (std::string_view(".^$*+?()[]{}|\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// How every page left at an old place begins: it tells them from the user's pages.
constexpr std::string_view kStubStart =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>Moved</title>\n"
    "<link rel=\"canonical\" href=\"";

// Both addresses are HTML-escaped because they sit inside attribute values. A refresh of 0 sends
// the browser on at once, and the link names the same target. Starting with kStubStart lets
// IsRedirectFile recognise the page from its first bytes.
std::string StubPage(const std::string& relative, const std::string& canonical) {
    const std::string href = EscapeHtml(relative);
    return std::string(kStubStart) + EscapeHtml(canonical) +
           "\">\n<meta http-equiv=\"refresh\" content=\"0; url=" + href +
           "\">\n</head><body><p>This page has moved to <a href=\"" + href + "\">" + href +
           "</a>.</p></body></html>\n";
}

// Each form: its name on the command line and in the settings, and the file its rules go to.
struct FormatRow {
    RedirectFormat format;
    std::string_view name, file;
};
// Stub has no file, because its redirects are pages rather than rules.
constexpr FormatRow kFormats[] = {
    {RedirectFormat::Htaccess, "htaccess", ".htaccess"},
    {RedirectFormat::Nginx, "nginx", "redirects.conf"},
    {RedirectFormat::Netlify, "netlify", "_redirects"},
    {RedirectFormat::Stub, "stub", ""},
};

// A format missing from the table gets the first row.
const FormatRow& RowOf(RedirectFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return row;
    return kFormats[0];
}

}  // namespace

std::string RedirectFormatName(RedirectFormat format) {
    return std::string(RowOf(format).name);
}

bool RedirectFormatNamed(std::string_view name, RedirectFormat& format) {
    for (const FormatRow& row : kFormats)
        if (row.name == name) {
            format = row.format;
            return true;
        }
    return false;
}

std::string_view RedirectFile(RedirectFormat format) {
    return RowOf(format).file;
}

std::vector<RedirectRule> RedirectRulesFor(const EAppSite& site,
                                           const std::vector<MovedPath>& moves) {
    std::vector<RedirectRule> rules;
    const std::string& directory = site.GetDirectory();
    const std::string prefix = ServerPath(site);
    for (const MovedPath& move : moves) {
        // A move with no destination gets no rule.
        if (move.to.empty()) continue;
        const std::string from = SiteRelativePathOf(move.from, directory);
        const std::string to = SiteRelativePathOf(move.to, directory);
        if (!IsFolder(move.to)) {
            rules.push_back({prefix + EncodeUrl(from, false), prefix + EncodeUrl(to, false)});
            continue;
        }
        // A folder: each file below its new place, from where it was.
        for (ENode* node : NodesBelow(site.FindNode(std::string(StripTrailingSep(move.to))))) {
            if (node->IsFolder()) continue;
            const std::string now = SiteRelativePathOf(node->GetPath(), directory);
            rules.push_back({prefix + EncodeUrl(from + now.substr(to.size()), false),
                             prefix + EncodeUrl(now, false)});
        }
    }
    return rules;
}

std::string RedirectText(RedirectFormat format, const std::vector<RedirectRule>& rules) {
    std::string text;
    for (const RedirectRule& rule : rules) {
        const std::string& from = rule.from;
        const std::string& to = rule.to;
        switch (format) {
            case RedirectFormat::Htaccess:
                text += "Redirect 301 " + from + " " + to + "\n";
                break;
            case RedirectFormat::Nginx:
                // The pattern is anchored, so "/a.html" does not also match "/a.html.bak". The
                // target is written plain.
                text += "rewrite ^" + Literal(from) + "$ " + to + " permanent;\n";
                break;
            case RedirectFormat::Netlify:
                text += from + " " + to + " 301\n";
                break;
            case RedirectFormat::Stub:
                break;
        }
    }
    return text;
}

RedirectsLeft LeaveRedirects(const EAppSite& site, RedirectFormat format,
                             const std::vector<MovedPath>& moves) {
    RedirectsLeft left;
    const std::vector<RedirectRule> rules = RedirectRulesFor(site, moves);
    const std::string& directory = site.GetDirectory();
    const std::string prefix = ServerPath(site);
    if (format != RedirectFormat::Stub) {
        const std::string path = JoinPath(StripTrailingSep(directory), RedirectFile(format));
        std::string text = RedirectText(format, rules);
        // No rules means nothing is written, with no problem noted and `rules` left at 0.
        if (text.empty()) return left;
        if (!PathExists(path)) {
            text.insert(0, "# Redirects of pages moved with Tidewright\n");
            // In the command's record before it is written: a rollback removes it.
            if (!EWriteAhead::Instance().KeepOld(path) || !WriteFileAtomically(path, text, 0644)) {
                left.problem = path + ": the redirects could not be written";
                return left;
            }
            left.made.push_back(path);
        } else {
            std::string content;
            if (!ReadWholeFile(path, content)) {
                left.problem = path + ": could not be read; no redirect was added";
                return left;
            }
            // Rules begin on a line of their own.
            if (!content.empty() && content.back() != '\n') text.insert(text.begin(), '\n');
            // The splice from `start` to `start` inserts the rules at the old end and replaces
            // nothing.
            const auto start = static_cast<std::uint32_t>(content.size());
            if (!RewritePage(path, {{start, start, text}})) {
                left.problem = path + ": the redirects could not be added";
                return left;
            }
            content += text;
            // The undo span runs from the old end to the new end with empty text, so it cuts
            // exactly the appended bytes. The content and stamp recorded are those the file has
            // after the append.
            left.appended.push_back({path,
                                     {start, static_cast<std::uint32_t>(content.size()), {}},
                                     ContentCheck::Of(content),
                                     StampOf(path)});
        }
        left.rules = static_cast<int>(rules.size());
        return left;
    }
    // A page at each old place of a page.
    for (const RedirectRule& rule : rules) {
        // Rule paths carry the server prefix and URL encoding; stripping the prefix and decoding
        // gives back site-relative paths to resolve to files.
        const std::string old = DecodeUrl(rule.from.substr(prefix.size()));
        const std::string now = DecodeUrl(rule.to.substr(prefix.size()));
        const std::string path = ResolveToFilePath(old, directory, directory);
        // Only pages get a stub, so a moved picture leaves nothing at its old place.
        if (!IsHtmlFile(ResolveToFilePath(now, directory, directory))) continue;
        // Something already at the old place is never overwritten. The other rules still go ahead,
        // and `problem` keeps only the last such message.
        if (PathExists(path)) {
            left.problem = path + ": something is there again; no redirect page was written";
            continue;
        }
        // The folders it stood in, when they went with it.
        std::vector<std::string> folders;
        // Climbs from the page's folder to the first folder that exists, collecting the missing
        // ones. Reversing them makes the outermost first: for missing "/s/a" and "/s/a/b", "/s/a"
        // is made before "/s/a/b".
        for (std::string folder(PathDirectory(path)); !IsFolder(folder);
             folder = std::string(PathDirectory(folder)))
            folders.push_back(folder);
        std::reverse(folders.begin(), folders.end());
        bool ok = true;
        // Each folder and page is in the command's record before it is made, so that a
        // rollback takes them away with the move.
        for (const std::string& folder : folders) {
            // Once one folder fails, `ok` stays false and the later folders are not tried.
            ok = ok && EWriteAhead::Instance().MakeFolder(folder) && MakeFolders(folder);
            if (ok) left.made.push_back(folder);
        }
        const std::string page =
            StubPage(EncodeUrl(RelativeUrlFrom(PathDirectory(old), now), false), rule.to);
        if (!ok || !EWriteAhead::Instance().KeepOld(path) ||
            !WriteFileAtomically(path, page, 0644)) {
            left.problem = path + ": the redirect page could not be written";
            continue;
        }
        left.made.push_back(path);
        // Only pages actually written are counted.
        ++left.rules;
    }
    return left;
}

}  // namespace tw

namespace tw {

bool IsRedirectFile(const ESite& site, const ENode& node) {
    const std::string& path = node.GetPath();
    const std::string folder(StripTrailingSep(site.GetDirectory()));
    if (!path.starts_with(folder + kPathSep)) return false;
    const std::string_view relative = std::string_view(path).substr(folder.size() + 1);
    // Only these two names, in the site's top folder, count as rules files here.
    for (RedirectFormat format : {RedirectFormat::Nginx, RedirectFormat::Netlify})
        if (relative == RedirectFile(format)) return true;
    // The node knows whether it is a page: the many orphans of a site that are not (sources,
    // pictures) are never opened to tell.
    const auto* page = dynamic_cast<const EHtmlNode*>(&node);
    if (!page || !page->IsHtml()) return false;
    struct ::stat st;
    UniqueFd fd(OpenRegularFile(path, &st));
    // A file that does not open as a regular file, or is over 4096 bytes, is not taken as a stub
    // page.
    if (fd.get() < 0 || st.st_size > 4096) return false;
    std::string start(kStubStart.size(), '\0');
    const ssize_t got = ::pread(fd.get(), start.data(), start.size(), 0);
    // A short read, such as from a file shorter than kStubStart, gives false.
    return got == static_cast<ssize_t>(start.size()) && start == kStubStart;
}

void TakeAwayRedirects(const RedirectsLeft& left) {
    // The spans are emptied first. Then what was made is removed last-first, so a page goes before
    // the folders made for it and each folder is empty when its turn comes.
    for (const RedirectsLeft::Appended& added : left.appended)
        RewritePage(added.path, {added.undo});
    for (auto it = left.made.rbegin(); it != left.made.rend(); ++it) std::remove(it->c_str());
}

}  // namespace tw
