// SPDX-License-Identifier: Apache-2.0
#pragma once
// Repairing a broken link: every occurrence of one link (the same site-relative path, letter
// case aside) is given a new target, in every page of the site that holds it or in one page.
// Each occurrence keeps its form: a relative URL gets the relative way to the new target, a
// root-relative one the new path as entered, an absolute one the site's server before it.
// Fragments and queries stay. Undo gives every page its bytes back.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/commands/Command.h"
#include "engine/commands/PageRewrite.h"
#include "engine/model/Site.h"

namespace tw {

class EAppSite;
class EHtmlNode;

// A command that changes nothing but URL texts in pages, through the one rewrite pass: what it
// changed, how to give it back, and what a run would write.
class EPageLinksCommand : public ECommand {
  public:
    void Record(CommandRecord& record) const override;

    // The pages the last run rewrote, and those it could not ("PAGE: why").
    const std::vector<PageChange>& Changes() const { return changes_; }
    const std::vector<std::string>& Problems() const { return problems_; }

    // What a run would write, changing nothing: each page with its bytes before and after.
    struct PagePreview {
        std::string path, oldContent, newContent;
        int links = 0;
    };
    std::vector<PagePreview> Preview() const;

  protected:
    explicit EPageLinksCommand(EAppSite* site) : site_(site) {}
    bool DoIt() override;
    bool UndoIt() override;

    // Whether the command knows enough to run.
    virtual bool Ready() const { return site_ != nullptr; }
    virtual std::vector<EHtmlNode*> PagesToSearch() const = 0;
    // The new texts for the page's URLs, from its bytes.
    virtual std::vector<Splice> SplicesFor(EHtmlNode& page, const std::string& content) const = 0;
    // After the pages were written (`rewritten`, empty after an undo): the site's web told.
    virtual void Refresh(const std::vector<EHtmlNode*>& /*rewritten*/) {}
    // The splices that give local links a new target, each keeping its form: `targetOf` takes
    // a link's path from the site's root and gives the file it is to lead to (empty: none).
    std::vector<Splice> RetargetLinks(
        EHtmlNode& page, const std::string& content,
        const std::function<std::string(const std::string& sitePath)>& targetOf) const;

    EAppSite* site_;
    std::vector<PageChange> changes_;
    std::vector<std::string> problems_;
};

class ESiteFixLinksCommand : public EPageLinksCommand {
  public:
    // `toUrl` is a site-relative path ("/img/a.gif"); `fromUrl` one too, or, with a page
    // given, a URL as that page writes it.
    ESiteFixLinksCommand(EAppSite* site, EHtmlNode* file, std::string fromUrl, std::string toUrl,
                         bool allFiles);
    std::string GetName() const override;
    std::string Serialize() const override;
    bool Deserialize(std::string_view line) override;
    std::string GetClassName() const override { return "ESiteFixLinksCommand"; }

    const std::string& FromUrl() const { return fromUrl_; }
    const std::string& ToUrl() const { return toUrl_; }

  protected:
    bool Ready() const override { return site_ && (allFiles_ || file_); }
    std::vector<EHtmlNode*> PagesToSearch() const override;
    std::vector<Splice> SplicesFor(EHtmlNode& page, const std::string& content) const override;
    void Refresh(const std::vector<EHtmlNode*>& rewritten) override;

  private:
    EHtmlNode* file_;
    std::string fromUrl_, toUrl_;
    bool allFiles_;
};

// Links to files moved by other programs (mv, git mv, a file manager) are given the files'
// new places: each pair is a link's old path from the site's root and the new one. Undone as
// a fix is.
class ESiteRelinkCommand : public EPageLinksCommand {
  public:
    struct Move {
        std::string from, to;  // paths from the site's root ("/a/b.html")
        // For a page that moved itself: its own relative links, which now resolve from its
        // new folder, in this page only ("": every page).
        std::string page = {};
    };
    ESiteRelinkCommand(EAppSite* site, std::vector<Move> moves);
    std::string GetName() const override;
    std::string Serialize() const override;
    bool Deserialize(std::string_view line) override;
    std::string GetClassName() const override { return "ESiteRelinkCommand"; }
    const std::vector<Move>& Moves() const { return moves_; }

  protected:
    std::vector<EHtmlNode*> PagesToSearch() const override;
    std::vector<Splice> SplicesFor(EHtmlNode& page, const std::string& content) const override;
    void Refresh(const std::vector<EHtmlNode*>& rewritten) override;

  private:
    // The new places by page ("" for every page) and old place, made once for all pages.
    void Index();

    std::vector<Move> moves_;
    std::map<std::string, std::map<std::string, std::string, NoCaseLess>> targets_;
};

// Links to other servers that answered with a permanent redirect are given the address they
// moved to, in every page that writes them; a "#part" they had is kept. Undone as a fix is.
class ESiteFixRedirectsCommand : public EPageLinksCommand {
  public:
    struct Move {
        std::string from;  // the URL as written (character references decoded)
        std::string to;
    };
    // `pages`: the pages that write them (none: every page of the site).
    ESiteFixRedirectsCommand(EAppSite* site, std::vector<Move> moves,
                             std::vector<std::string> pages = {});
    std::string GetName() const override;
    std::string Serialize() const override;
    bool Deserialize(std::string_view line) override;
    std::string GetClassName() const override { return "ESiteFixRedirectsCommand"; }
    const std::vector<Move>& Moves() const { return moves_; }

  protected:
    std::vector<EHtmlNode*> PagesToSearch() const override;
    std::vector<Splice> SplicesFor(EHtmlNode& page, const std::string& content) const override;

  private:
    std::vector<Move> moves_;
    std::vector<std::string> pages_;
};

}  // namespace tw
