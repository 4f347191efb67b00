// SPDX-License-Identifier: Apache-2.0
#include "engine/model/Url.h"

namespace tw {

// Each source maps to its attribute or construct name; the return after the switch gives "href"
// for a value outside the listed enumerators.
const char* UrlSourceName(UrlSource source) {
    switch (source) {
        case UrlSource::Href:
            return "href";
        case UrlSource::Src:
            return "src";
        case UrlSource::Background:
            return "background";
        case UrlSource::Codebase:
            return "codebase";
        case UrlSource::Lowsrc:
            return "lowsrc";
        case UrlSource::Dynsrc:
            return "dynsrc";
        case UrlSource::Usemap:
            return "usemap";
        case UrlSource::Action:
            return "action";
        case UrlSource::Srcset:
            return "srcset";
        case UrlSource::Poster:
            return "poster";
        case UrlSource::Data:
            return "data";
        case UrlSource::FormAction:
            return "formaction";
        case UrlSource::XlinkHref:
            return "xlink:href";
        case UrlSource::Value:
            return "value";
        case UrlSource::Refresh:
            return "refresh";
        case UrlSource::MetaContent:
            return "meta content";
        case UrlSource::StyleUrl:
            return "style url()";
        case UrlSource::StyleImport:
            return "@import";
        case UrlSource::Script:
            return "script";
        case UrlSource::ModuleImport:
            return "import";
    }
    return "href";
}

std::uint32_t WholeUrlEnd(std::string_view content, const EUrl& url) {
    // url.end is the inclusive last byte, so the scan starts just after it; unless that byte is
    // '?' or '#', the URL already ends at url.end.
    std::size_t at = url.end + 1;
    if (at >= content.size() || (content[at] != '?' && content[at] != '#')) return url.end;
    const bool style = url.source == UrlSource::StyleUrl || url.source == UrlSource::StyleImport;
    // In "url(a.css#p)", end is 8 (the second 's'); the scan starts at '#' (9) and stops at ')'
    // (11), which ends only style URLs, so 10 is returned.
    while (at < content.size()) {
        const char c = content[at];
        if (c == '"' || c == '\'' || c == '<' || c == '>' || c == ' ' || c == '\t' || c == '\n' ||
            c == '\r' || c == '\f' || (style && c == ')'))
            break;
        ++at;
    }
    // A srcset candidate ends before the comma that separates it from the next.
    if (url.source == UrlSource::Srcset && content[at - 1] == ',') --at;
    // One less than the stopping byte, so the result stays inclusive like url.end.
    return static_cast<std::uint32_t>(at - 1);
}

}  // namespace tw
