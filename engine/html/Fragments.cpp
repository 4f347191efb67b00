// SPDX-License-Identifier: Apache-2.0
#include "engine/html/Fragments.h"

#include <algorithm>

#include "engine/html/Scanner.h"
#include "engine/html/UrlText.h"
#include "engine/model/Node.h"

namespace tw {

namespace {

// Drops the low four bits of the address, spreads the rest with a multiply, and masks to a slot;
// the mask works only because the table length is a power of two (1024, then doubled).
std::size_t SlotOf(const ENode* page, std::size_t size) {
    auto v = reinterpret_cast<std::uintptr_t>(page);
    return static_cast<std::size_t>((v >> 4) * 0x9E3779B97F4A7C15ull) & (size - 1);
}

}  // namespace

// Linear probing stops at the first empty slot. Entries are never removed, so no chain is broken
// by a gap.
const EFragmentCheck::Entry* EFragmentCheck::Find(const ENode* page) const {
    if (table_.empty()) return nullptr;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = SlotOf(page, table_.size()); table_[i].page; i = (i + 1) & mask)
        if (table_[i].page == page) return &table_[i];
    return nullptr;
}

EFragmentCheck::Entry& EFragmentCheck::Enter(const ENode* page) {
    // Grows before the table would pass 70% full: at length 1024 it grows once pages_ reaches 716,
    // since (716 + 1) * 10 >= 7168. An empty table gives 10 >= 0, so the first call allocates 1024
    // slots.
    if ((pages_ + 1) * 10 >= table_.size() * 7) {
        std::vector<Entry> old(table_.empty() ? 1024 : table_.size() * 2);
        old.swap(table_);
        for (const Entry& e : old) {
            if (!e.page) continue;
            std::size_t i = SlotOf(e.page, table_.size());
            while (table_[i].page) i = (i + 1) & (table_.size() - 1);
            table_[i] = e;
        }
    }
    std::size_t i = SlotOf(page, table_.size());
    while (table_[i].page && table_[i].page != page) i = (i + 1) & (table_.size() - 1);
    if (!table_[i].page) {
        // 2 * kNone + 1 is odd, so Ids() is null and Newest() yields kNone.
        table_[i] = {page, 2 * std::uintptr_t{kNone} + 1};  // waited for by nothing yet
        ++pages_;
    }
    return table_[i];
}

const std::uint32_t* EFragmentCheck::KeepIds(const std::vector<std::uint32_t>& ids) {
    // The run holds the count first and then the ids, the layout that Check's binary search reads.
    std::uint32_t* run = ids_.Append(ids.size() + 1);
    run[0] = static_cast<std::uint32_t>(ids.size());
    std::copy(ids.begin(), ids.end(), run + 1);
    return run;
}

void EFragmentCheck::Wait(Entry& entry, EHtmlNode& page, const FragmentRef& ref) {
    // The new record links to the entry's current newest, so each entry heads its own chain. It
    // reuses a freed record when there is one.
    Waiting w{&page, ref.hash, ref.start, ref.end, entry.Newest()};
    std::uint32_t at = free_;
    if (at == kNone) {
        at = static_cast<std::uint32_t>(waiting_.size());
        waiting_.push_back(w);
    } else {
        free_ = waiting_[at].older;
        waiting_[at] = w;
    }
    entry.word = 2 * std::uintptr_t{at} + 1;
}

void EFragmentCheck::CheckWaiting(std::uint32_t newest, const ENode* target,
                                  const std::uint32_t* ids) {
    chain_.clear();
    // The chain runs from newest to oldest. It is collected first, then walked backwards, so
    // findings come out in the order the references were met.
    for (std::uint32_t at = newest; at != kNone; at = waiting_[at].older) chain_.push_back(at);
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
        const Waiting& w = waiting_[*it];
        Check(*w.page, FragmentRef{const_cast<ENode*>(target), w.hash, w.start, w.end}, ids);
    }
    // The records are checked before they go onto the free list, because Wait may reuse them.
    for (std::uint32_t at : chain_) {
        waiting_[at].older = free_;
        free_ = at;
    }
}

void EFragmentCheck::OnPageParsed(EHtmlNode& page) {
    // Only pages have places; a fragment of an image, a stylesheet or a PDF is the viewer's
    // business. Only pages are entered, so a target found here is a page without reading its
    // node again.
    if (page.IsHtml()) {
        Entry& entry = Enter(&page);
        // Must be read before `word` is overwritten with the ids pointer, which would lose the
        // chain.
        const std::uint32_t waited = entry.Newest();
        entry.word = reinterpret_cast<std::uintptr_t>(KeepIds(page.AnchorIds()));
        CheckWaiting(waited, &page, entry.Ids());
    }
    // Swapping with an empty vector releases the memory, not just the elements.
    std::vector<std::uint32_t>().swap(page.AnchorIds());
    for (const FragmentRef& ref : page.FragmentRefs()) {
        const Entry* known = Find(ref.target);
        // A target not yet read is waited for only if it is a page; references to any other kind
        // of node are never checked.
        if (known && known->Ids()) {
            Check(page, ref, known->Ids());
        } else if (auto* target = dynamic_cast<EHtmlNode*>(ref.target);
                   target && target->IsHtml()) {
            Wait(Enter(target), page, ref);
        }
    }
    std::vector<FragmentRef>().swap(page.FragmentRefs());
}

void EFragmentCheck::Check(EHtmlNode& page, const FragmentRef& ref,
                           const std::uint32_t* ids) const {
    if (!std::binary_search(ids + 1, ids + 1 + ids[0], ref.hash)) sink_(page, ref);
}

FragmentFinding DescribeFragment(EHtmlNode& page, const FragmentRef& ref) {
    FragmentFinding f;
    f.line = page.LineFromOffset(ref.start);
    EScannerFile file(page.GetPath());
    // If the file cannot be opened, url stays empty, so column and fragment stay empty too.
    if (file.IsOpen()) {
        file.Extract(f.url, ref.start, ref.end);
        f.column = file.Columns().At(ref.start);
    }
    std::size_t hash = f.url.find('#');
    if (hash != std::string::npos) f.fragment = DecodeUrl(std::string_view(f.url).substr(hash + 1));
    return f;
}

}  // namespace tw
