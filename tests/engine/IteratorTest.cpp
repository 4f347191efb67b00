// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "engine/model/Iterators.h"
#include "engine/model/Node.h"
#include "engine/model/Traverse.h"
#include "tests/support/TestHome.h"

namespace tw {
namespace {

using test::TestHome;

// Records the names it visits; can stop after a number of visits.
class NameVisitor : public EVisitor {
  public:
    // Visited names in visit order, each followed by a space.
    std::string names;
    int stopAfter = 0;
    bool Note(ENode* n) {
        names += n->GetName() + " ";
        // A stopAfter of zero never stops; otherwise the inherited stop flag is set on the nth
        // visit, and Note still returns true so that visit counts.
        if (stopAfter && ++seen_ == stopAfter) stop = true;
        return true;
    }
    bool VisitFile(EFileNode* n) override { return Note(n); }
    bool VisitHtml(EHtmlNode* n) override { return Note(n); }
    bool VisitDir(EDirNode* n) override { return Note(n); }

  private:
    int seen_ = 0;
};

class CountingProgress : public GUIProgress {
  public:
    // steps sums the counts passed to Step, not the number of calls.
    int begins = 0, steps = 0, ends = 0;
    void Begin(std::string_view, int, void*) override { ++begins; }
    void End() override { ++ends; }
    void Step(std::string_view, int count) override { steps += count; }
};

class IteratorTest : public TestHome {
  protected:
    // root/{A/{x}, B, p.htm, q.htm}; p links to q and to A/x, q links back to p.
    void SetUp() override {
        TestHome::SetUp();
        root = std::make_unique<EDirNode>(MakeFolder("root"));
        auto a = std::make_unique<EDirNode>(MakeFolder("root/A"));
        auto x = std::make_unique<EFileNode>(WriteFile("root/A/x", ""));
        xNode = x.get();
        a->AddChild(std::move(x));
        root->AddChild(std::move(a));
        root->AddChild(std::make_unique<EDirNode>(MakeFolder("root/B")));
        auto p = std::make_unique<EHtmlNode>(WriteFile("root/p.htm", ""));
        auto q = std::make_unique<EHtmlNode>(WriteFile("root/q.htm", ""));
        pNode = p.get();
        qNode = q.get();
        root->AddChild(std::move(p));
        root->AddChild(std::move(q));
        Link(pNode, qNode);
        Link(pNode, xNode);
        Link(qNode, pNode);
        // An external URL with no target is added to p; no walk lists anything for it, since it
        // leads to no node.
        EUrl external;
        external.Set(EUrl::kExternal);
        pNode->Urls().push_back(external);
    }
    // The URL carries only a target, with default flags, so each such link resolves straight to
    // that node.
    static void Link(EHtmlNode* from, ENode* to) {
        EUrl url;
        url.target = to;
        from->Urls().push_back(url);
    }
    template <typename It>
    static std::string Walk(ENode* start) {
        It it(start);
        std::string names;
        // Joins the names the iterator yields from start, each followed by a space.
        for (it.First(); !it.IsDone(); it.Next()) names += it.CurrentItem()->GetName() + " ";
        return names;
    }

    std::unique_ptr<EDirNode> root;
    EFileNode* xNode = nullptr;
    EHtmlNode* pNode = nullptr;
    EHtmlNode* qNode = nullptr;
};

TEST_F(IteratorTest, PreOrderWalksFolderTreeAndTypedWalkIgnoresLinks) {
    // The typed pre-order walk from the root lists each folder before its children in insertion
    // order and does not follow p's links: q.htm appears once, by its place in the folder.
    EXPECT_EQ(Walk<TIterPreOrderTyped>(root.get()), "root A x B p.htm q.htm ");
    // Started at a page, the typed walk follows links (to pages only).
    EXPECT_EQ(Walk<TIterPreOrderTyped>(xNode), "x ");
}

TEST_F(IteratorTest, BreadthFirstOverTheWeb) {
    // From p the breadth-first walk queues q then x in link order; q's link back to p does not
    // bring p again.
    EXPECT_EQ(Walk<TIterBreadthCyclic>(pNode), "p.htm q.htm x ");
    EXPECT_EQ(Walk<TIterBreadthCyclic>(qNode), "q.htm p.htm x ");
    // From the root the walk goes level by level: the root's four children first, then x, one
    // level deeper under A.
    EXPECT_EQ(Walk<TIterBreadthCyclic>(root.get()), "root A B p.htm q.htm x ");
    // The dropping variant frees each page once its links are queued.
    EXPECT_EQ(Walk<TIterBreadthCyclic2>(pNode), "p.htm q.htm x ");
    // After the dropping walk both pages' URL lists are empty.
    EXPECT_TRUE(pNode->Urls().empty());
    EXPECT_TRUE(qNode->Urls().empty());
}

TEST_F(IteratorTest, TraverseCountsStopsAndSkipsEmptyWalks) {
    NameVisitor all;
    CountingProgress progress;
    // Six nodes visited: Run returns 6, with one Begin, six counted steps and one End.
    EXPECT_EQ((TTraverse<TIterPreOrderTyped>(root.get(), all).Run("t", -1, &progress)), 6);
    EXPECT_EQ(progress.begins, 1);
    EXPECT_EQ(progress.steps, 6);
    EXPECT_EQ(progress.ends, 1);

    NameVisitor third;
    third.stopAfter = 3;
    // A run stopped by the visitor returns -1, and the names show it ended right after the third
    // node.
    EXPECT_EQ((TTraverse<TIterPreOrderTyped>(root.get(), third).Run("t", -1)), -1);
    EXPECT_EQ(third.names, "root A x ");

    // An empty walk returns 0 and never touches the progress.
    CountingProgress untouched;
    NameVisitor none;
    // A null start yields no nodes for either iterator, so Run returns 0 without any visit.
    EXPECT_EQ((TTraverse<TIterPreOrderTyped>(nullptr, none).Run("t", -1, &untouched)), 0);
    EXPECT_EQ((TTraverse<TIterBreadthCyclic2>(nullptr, none).Run("t", -1, &untouched)), 0);
    EXPECT_EQ(untouched.begins, 0);
    EXPECT_EQ(none.names, "");
}

class CancelAt : public GUIProgress {
  public:
    explicit CancelAt(int n) : n_(n) {}
    // Reports cancel on the nth SetFolder call and on every later one.
    void SetFolder(std::string_view, bool* cancel) override { *cancel = ++calls_ >= n_; }

  private:
    int n_, calls_ = 0;
};

TEST_F(IteratorTest, CancelFromTheProgressEndsTheRun) {
    NameVisitor v;
    CancelAt cancel(3);
    // The cancel comes on the third folder change, and the run then returns -1.
    EXPECT_EQ((TTraverse<TIterPreOrderTyped>(root.get(), v).Run("t", -1, &cancel)), -1);
    // The node whose folder change brought the cancel is still visited.
    EXPECT_EQ(v.names, "root A x ");
}

}  // namespace
}  // namespace tw
