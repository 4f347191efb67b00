// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/platform/ProgramFolders.h"
#include "core/settings/Profile.h"
#include "core/settings/UserExtensibleList.h"
#include "tests/support/TestHome.h"

namespace tw {
namespace {

using test::TestHome;
using Strings = std::vector<std::string>;

class UserListTest : public TestHome {};

TEST_F(UserListTest, DefineEntryIsAlwaysLastAndNeverInTheText) {
    GUserExtensibleList list({"htm", "asp", "html"}, "HtmlExtensions", true);
    // With the third argument true the items are sorted and Define... is appended after them;
    // GetAsText leaves it out and ends every item with the separator.
    EXPECT_EQ(list.Items(), (Strings{"asp", "htm", "html", "Define..."}));
    EXPECT_EQ(list.GetAsText(';'), "asp;htm;html;");

    // Empty pieces between separators are dropped: ";a;;b;" gives only a and b.
    list.SetFromText(";a;;b;", ';');
    EXPECT_EQ(list.Items(), (Strings{"a", "b", "Define..."}));
    EXPECT_EQ(list.GetAsText(';'), "a;b;");
    list.SetFromText("", ';');  // empty text means the defaults
    EXPECT_EQ(list.GetAsText(';'), "asp;htm;html;");

    // A default-built list has no items, so its text is empty.
    GUserExtensibleList empty;
    EXPECT_EQ(empty.GetAsText(';'), "");
    // With sorting off the text keeps z before y; turning sorting back on re-sorts the current
    // items to y, z.
    list.SetSorted(false);
    list.SetFromText("z;y", ';');
    list.SetSorted(true);
    EXPECT_EQ(list.Items(), (Strings{"y", "z", "Define..."}));
}

TEST_F(UserListTest, SaveAndLoadThroughTheProfile) {
    // Unsorted, so "html" stays before "htm" as given.
    GUserExtensibleList list({"html", "htm"}, "HtmlExtensions", false);
    list.Load();  // nothing stored: the defaults
    EXPECT_EQ(list.RealItems(), (Strings{"html", "htm"}));

    list.SetFromText("a;b;c;d;e", ';');
    list.SetCurrent("c");
    list.Save();
    // Saving three items after five must clear the Item4 and Item5 stored earlier, which the reads
    // with a "none" fallback check.
    list.SetFromText("x;y;z", ';');
    list.Save();
    std::string file = ProfileFilePath();
    EXPECT_EQ(profile::ReadString(file, "HtmlExtensions", "Item3", ""), "z");
    EXPECT_EQ(profile::ReadString(file, "HtmlExtensions", "Item4", "none"), "none");
    EXPECT_EQ(profile::ReadString(file, "HtmlExtensions", "Item5", "none"), "none");

    GUserExtensibleList again({"q"}, "HtmlExtensions", false);
    again.Load();
    EXPECT_EQ(again.RealItems(), (Strings{"x", "y", "z"}));
    // The current entry saved by the first Save survives the second, even though "c" is no longer
    // among the items.
    EXPECT_EQ(again.GetCurrent(), "c");
    EXPECT_EQ(ReadJoined("HtmlExtensions", ';'), "x;y;z;");
    EXPECT_EQ(ReadJoined("Nothing", ';'), "");
}

TEST_F(UserListTest, EmptyEntryEndsTheStoredList) {
    GUserExtensibleList list({"d"}, "ServerDefault", false);
    // The empty Item2 ends the reading, so Item3 is never loaded.
    WriteFile("home/Tidewright.ini", "[ServerDefault]\nItem1=a\nItem2=\nItem3=c\n");
    list.Load();
    EXPECT_EQ(list.RealItems(), (Strings{"a"}));
    EXPECT_EQ(ReadJoined("ServerDefault", ','), "a,");
}

TEST_F(UserListTest, NamedProfileFileHasNoFallbackAndCutsLongValues) {
    std::string file =
        WriteFile("other.ini", "[L]\nCurrent=k\nItem1=" + std::string(300, 'v') + "\n");
    GUserExtensibleList list({"d"}, "L", false);
    list.Load(file);
    ASSERT_EQ(list.RealItems().size(), 1u);
    EXPECT_EQ(list.RealItems()[0].size(), 255u);
    // A section missing from a named file gives no defaults: the list holds only Define....
    GUserExtensibleList none({"d"}, "Missing", false);
    none.Load(file);
    EXPECT_TRUE(none.RealItems().empty());
    EXPECT_EQ(none.Items(), (Strings{"Define..."}));
}

}  // namespace
}  // namespace tw
