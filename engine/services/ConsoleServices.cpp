// SPDX-License-Identifier: Apache-2.0
#include "engine/services/ConsoleServices.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "core/platform/Terminal.h"

namespace tw {
namespace {

// Shared by the signal handler, every progress and the static cancel calls.
std::atomic<bool> cancelRequested{false};

// Only sets the flag; a running pass sees it through SetFolder or CancelRequested.
extern "C" void OnInterrupt(int) {
    cancelRequested.store(true);
}

// Repaints one status line at most ten times a second; cancels when Ctrl+C was pressed.
class ConsoleProgress : public GUIProgress {
  public:
    // visible_ false keeps the console silent, though a cancel is still reported through
    // SetFolder.
    explicit ConsoleProgress(bool visible) : visible_(visible) {}
    ~ConsoleProgress() override { Clear(); }

    void Begin(std::string_view title, int total, void*) override {
        // A new Begin restarts the count and paints at once, ignoring the 100 ms limit.
        title_ = ProgressPasses::Caption(title);
        total_ = total;
        steps_ = 0;
        Paint(true);
    }
    void End() override { Clear(); }
    void SetFolder(std::string_view, bool* cancel) override {
        // This is the only place a progress reports a Ctrl+C to the pass.
        if (cancel) *cancel = cancelRequested.load();
    }
    void Step(std::string_view, int count) override {
        // A step of count 0 still counts as one.
        steps_ += count == 0 ? 1 : count;
        Paint(false);
    }

  private:
    void Paint(bool force) {
        if (!visible_) return;
        auto now = std::chrono::steady_clock::now();
        // Paints made less than 100 ms after the last one are dropped, unless forced.
        if (!force && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        std::string line = title_ + ": " + std::to_string(steps_);
        // Without a known total, only the steps done are shown, for example "Checking: 12".
        if (total_ > 0) line += " of " + std::to_string(total_);
        Show(line);
        painted_ = true;
    }
    void Clear() {
        // Nothing is written if no line was painted, so a silent or unused progress leaves
        // standard error untouched.
        if (!painted_) return;
        Show("");
        painted_ = false;
    }
    // The line written over the last one: erased with an escape code where the terminal
    // understands them, else (TERM=dumb) overwritten with spaces.
    void Show(const std::string& line) {
        if (escapes_) {
            std::fprintf(stderr, "\r\033[K%s", line.c_str());
        } else {
            // Without escapes the old line is covered with spaces: after a 20-character line, a
            // 12-character one gets 8 spaces.
            const std::size_t pad = shown_ > line.size() ? shown_ - line.size() : 0;
            std::fprintf(stderr, "\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
            // After a clear, the cursor goes back to the line's start, so later output begins in
            // the first column.
            if (line.empty()) std::fputc('\r', stderr);
        }
        shown_ = line.size();
        std::fflush(stderr);
    }

    bool visible_;
    bool painted_ = false;
    bool escapes_ = TerminalUnderstandsEscapes();
    std::size_t shown_ = 0;
    std::string title_;
    int total_ = 0;
    int steps_ = 0;
    std::chrono::steady_clock::time_point last_{};
    ProgressPasses::Scope pass_;
};

}  // namespace

// Progress is painted only when standard error is a terminal. Each console starts with no cancel
// pending.
EConsoleServices::EConsoleServices() : showProgress_(::isatty(STDERR_FILENO) != 0) {
    cancelRequested.store(false);
    std::signal(SIGINT, OnInterrupt);
}

std::unique_ptr<GUIProgress> EConsoleServices::CreateProgress(ProgressKind kind) {
    // A silent progress is the base class, not the console painter.
    if (kind == ProgressKind::Silent) return std::make_unique<GUIProgress>();
    return std::make_unique<ConsoleProgress>(showProgress_);
}

void EConsoleServices::MessageBox(std::string_view text) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

OverwriteReply EConsoleServices::AskOverwrite(const OverwriteQuestion& question) {
    // An option answers every question. The reply's fields read as in the cases below: cancelled,
    // the policy, whether it holds for the rest, and the name to rename to.
    if (overwrite_) return {false, *overwrite_, true, question.freeName};
    if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO)) {
        // Nobody to ask: the existing file stays, for this and every later collision (the
        // command says which items it skipped).
        return {false, OverwritePolicy::Skip, true, question.freeName};
    }
    for (;;) {
        std::fprintf(stderr,
                     "%s exists.\n  [o]verwrite (the old one goes to the trash), [s]kip, "
                     "overwrite if [n]ewer, [r]ename to \"%s\", [c]ancel\n  (a capital "
                     "letter does the same for the rest of this command): ",
                     question.existing.c_str(), question.freeName.c_str());
        int c = std::getchar();
        // The rest of the typed line is read away, so only its first character counts.
        for (int rest = c; rest != '\n' && rest != EOF;) rest = std::getchar();
        // End of input cancels and keeps the question's own policy.
        if (c == EOF) return {true, question.policy, false, {}};
        const bool all = c >= 'A' && c <= 'Z';
        // A capital letter is lowered by adding 32, so 'O' acts as 'o' with all set.
        switch (all ? c + 32 : c) {
            case 'o':
                return {false, OverwritePolicy::Overwrite, all, {}};
            case 's':
                return {false, OverwritePolicy::Skip, all, {}};
            case 'n':
                return {false, OverwritePolicy::OverwriteOlder, all, {}};
            case 'r':
                return {false, OverwritePolicy::Rename, all, question.freeName};
            case 'c':
                return {true, question.policy, false, {}};
            // Any other letter asks again.
            default:
                break;
        }
    }
}

void EConsoleServices::WarnFileErrors(std::string_view text, bool* dontWarnAgain) {
    *dontWarnAgain = false;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

bool EConsoleServices::CancelRequested() {
    return cancelRequested.load();
}

void EConsoleServices::RequestCancel() {
    cancelRequested.store(true);
}

}  // namespace tw
