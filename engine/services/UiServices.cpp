// SPDX-License-Identifier: Apache-2.0
#include "engine/services/UiServices.h"

#include <utility>

#include "core/strings/Strings.h"

namespace tw {
namespace {

// A function-local static, so the holder exists on first use whatever the static initialisation
// order. It stays empty until Install or Instance fills it.
std::unique_ptr<EUiServices>& Current() {
    static std::unique_ptr<EUiServices> services;
    return services;
}

// The pass state is shared by every Scope and caption in the process.
int passCount = 0;
int currentPass = 0;

}  // namespace

EUiServices& EUiServices::Instance() {
    // Falls back to the base class, whose prompts all take their silent defaults.
    if (!Current()) Current() = std::make_unique<EUiServices>();
    return *Current();
}

bool EUiServices::AskReverseAfterCancel() {
    constexpr int kAbortQuestion = 31057;
    return AskYesNo(LoadString(kAbortQuestion));
}

// Returns the previous services so that ScopedUiServices can put them back.
std::unique_ptr<EUiServices> EUiServices::Install(std::unique_ptr<EUiServices> services) {
    return std::exchange(Current(), std::move(services));
}

std::unique_ptr<GUIProgress> EUiServices::CreateProgress(ProgressKind) {
    return std::make_unique<GUIProgress>();
}

void ProgressPasses::Announce(int count) {
    passCount = count;
    currentPass = 0;
}

int ProgressPasses::Count() {
    return passCount;
}
int ProgressPasses::Current() {
    return currentPass;
}

std::string ProgressPasses::Caption(std::string_view title) {
    std::string caption(title);
    // With 2 passes announced and the first Scope alive, "Checking" becomes "Checking (Pass 1 of
    // 2)".
    if (passCount > 0) caption += FormatPrintf(" (Pass %d of %d)", currentPass, passCount);
    return caption;
}

ProgressPasses::Scope::Scope() {
    ++currentPass;
}

ProgressPasses::Scope::~Scope() {
    // Both counters are cleared only when the pass being closed is the last one announced.
    if (currentPass == passCount) passCount = currentPass = 0;
}

}  // namespace tw
