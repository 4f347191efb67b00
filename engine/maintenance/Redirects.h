// SPDX-License-Identifier: Apache-2.0
#pragma once
// Redirects left behind when pages of a published site move, so that the links other sites and
// bookmarks hold keep working: rules for the server (Apache's .htaccess, an nginx map,
// Netlify's _redirects) or a small page at each old place that sends the browser on.

#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/PageRewrite.h"
#include "engine/commands/Transfer.h"

namespace tw {

class EAppSite;
class ENode;
class ESite;

enum class RedirectFormat { Htaccess, Nginx, Netlify, Stub };
// "htaccess", "nginx", "netlify", "stub"; false for another name.
bool RedirectFormatNamed(std::string_view name, RedirectFormat& format);
std::string RedirectFormatName(RedirectFormat format);
// The file the rules go to, in the site's folder: ".htaccess", "redirects.conf", "_redirects".
std::string_view RedirectFile(RedirectFormat format);

// One redirect: URL paths from the server's root, encoded ("/~me/old%20page.html" when the
// site is served under "example.org/~me").
struct RedirectRule {
    std::string from, to;
};
// The redirects for moved items (full paths, as a command reports them): a moved folder's
// rules are those of the files below its new place.
std::vector<RedirectRule> RedirectRulesFor(const EAppSite& site,
                                           const std::vector<MovedPath>& moves);
// The rules as `format` writes them, one a line (not for Stub).
std::string RedirectText(RedirectFormat format, const std::vector<RedirectRule>& rules);

// What leaving redirects did, so that an undo takes away exactly that.
struct RedirectsLeft {
    std::vector<std::string> made;  // folders and files made, in order
    struct Appended {
        std::string path;
        Splice undo;  // the rules' span, to be emptied
        ContentCheck after;
        FileStamp stamp;
    };
    std::vector<Appended> appended;
    int rules = 0;
    std::string problem;  // why some or all could not be left
};
// Appends the rules to the format's file (made when missing), or writes a page at each moved
// page's old place (its folder made when missing). Only after the items moved.
RedirectsLeft LeaveRedirects(const EAppSite& site, RedirectFormat format,
                             const std::vector<MovedPath>& moves);
// Whether a file of the site is one that redirects left: a rules file in the site's folder
// or a page left at an old place. Nothing links to them, yet they are no orphans.
bool IsRedirectFile(const ESite& site, const ENode& node);
// Takes away exactly what was left: the rules' spans emptied, the files and folders made
// removed (last made, first).
void TakeAwayRedirects(const RedirectsLeft& left);

}  // namespace tw
