// SPDX-License-Identifier: Apache-2.0
// How long the window takes to bring a loaded site's findings up to date after another program
// changed one file: a page edited, a page made, a page deleted. Run by bench/run on a copy of
// the JDK api docs.
//
//   take_in_bench SITE_DIR PAGE   (PAGE relative to SITE_DIR; SITE_DIR is written to)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/SiteChoice.h"
#include "core/log/Log.h"
#include "engine/maintenance/TakeIn.h"
#include "engine/model/Site.h"
#include "engine/model/SiteLoader.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const std::string& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

// Milliseconds the take-in of `change` took, after `act` changed the disk.
template <class Act>
double Timed(tw::EAppSite& site, Act act, tw::FolderChange change) {
    act();
    const auto start = std::chrono::steady_clock::now();
    const tw::TakeInOutcome outcome = tw::TakeInChanges(site, {change});
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!outcome.taken || outcome.Empty())
        std::fprintf(stderr, "not taken in: %s\n", change.path.c_str());
    return took.count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: take_in_bench SITE_DIR PAGE\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string page = dir + "/" + argv[2];
    if (!::getenv("TIDEWRIGHT_HOME")) ::setenv("TIDEWRIGHT_HOME", "/tmp/tw-take-in-home", 1);
    // A page read again opens its report sections as a load does: the timings are the output.
    tw::ScopedLog quietLog(std::make_unique<tw::cli::QuietLog>());
    tw::EAppSite site("bench", dir, dir + "/index.html", "", "index.html");
    tw::LoadOptions quiet;
    quiet.reportSyntaxErrors = false;
    quiet.showLoadErrors = false;
    const auto start = std::chrono::steady_clock::now();
    if (!tw::LoadSite(site, quiet)) return 1;
    const std::chrono::duration<double, std::milli> load = std::chrono::steady_clock::now() - start;

    const std::string original = Read(page);
    const std::string made = dir + "/take-in-bench-new.html";
    std::vector<double> edited, created, deleted;
    for (int round = 0; round < 9; ++round) {
        // A link that breaks, then the page as it was.
        edited.push_back(Timed(site,
                               [&] {
                                   Write(page, original + "<a href=\"nowhere" +
                                                   std::to_string(round) + ".html\">x</a>");
                               },
                               {tw::FolderChange::Written, page, {}, false}));
        edited.push_back(Timed(site, [&] { Write(page, original); },
                               {tw::FolderChange::Written, page, {}, false}));
        created.push_back(Timed(site, [&] { Write(made, "<a href=\"index.html\">home</a>"); },
                                {tw::FolderChange::Made, made, {}, false}));
        deleted.push_back(Timed(site, [&] { ::unlink(made.c_str()); },
                                {tw::FolderChange::Removed, made, {}, false}));
    }
    // The part every change pays, whatever it was: the orphans made anew.
    std::vector<double> orphans;
    for (int round = 0; round < 9; ++round) {
        const auto from = std::chrono::steady_clock::now();
        site.RecomputeOrphans();
        orphans.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
                .count());
    }
    std::printf("load %8.1f ms  %d nodes  %zu links between them\n", load.count(), site.NodeCount(),
                site.backLinks.size());
    std::printf("page edited   %6.2f ms (median of %zu)\n", Median(edited), edited.size());
    std::printf("page made     %6.2f ms (median of %zu)\n", Median(created), created.size());
    std::printf("page deleted  %6.2f ms (median of %zu)\n", Median(deleted), deleted.size());
    std::printf("  of which orphans %6.2f ms\n", Median(orphans));
    return 0;
}
