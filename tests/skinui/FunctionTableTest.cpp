// The function table read from "ROOT/FUNCDEFINE".
#include <gtest/gtest.h>

#include "JOVFunctionControl.h"
#include "JOVSkinDocument.h"

namespace {

// Parses a FUNCDEFINE holding four FUNC entries mixed with a comment, an OTHER element and a
// lowercase func tag; the count of 4 below shows the comment and OTHER are skipped while the
// lowercase tag is still read.
TEST(SkinFunctionTable, EntriesTypesAndAppPath) {
    CJOVSkinDocument doc;
    ASSERT_TRUE(
        doc.Parse(L"<ROOT><FUNCDEFINE>"
                  L"<FUNC NAME=\"12ab\" TITLE=\"帮助\" TYPE=\"Type_OpenLocalUrl\" "
                  L"URL=\"[APP_PATH]help\\x.htm?[APP_PATH]\" DATA=\"d\" EVENT=\"e\"/>"
                  L"<!-- not a function -->"
                  L"<func NAME=\"local\" TYPE=\"Type_OpenLocalFunc\"/>"
                  L"<FUNC TYPE=\"type_openlocalfunc\"/>"
                  L"<OTHER NAME=\"x\"/>"
                  L"<FUNC NAME=\"last\" TYPE=\"Type_OpenLocalDll\"/>"
                  L"</FUNCDEFINE></ROOT>"));
    CJOVFunctionControl control;
    // LoadFunctions is static and fills the table of the registered instance; with no instance set
    // it returns false, as the last line shows.
    CJOVFunctionControl::SetInstance(&control);
    ASSERT_TRUE(
        CJOVFunctionControl::LoadFunctions(doc.FindElement(L"ROOT/FUNCDEFINE"), L"C:\\Prog\\"));
    const auto& f = control.GetFunctions();
    ASSERT_EQ(f.size(), 4u);
    // The id comes from the name's leading digits: "12ab" gives 12, and an entry without a name
    // gives 0.
    EXPECT_EQ(f[0].id, 12);
    EXPECT_EQ(f[0].name, L"12ab");
    EXPECT_EQ(f[0].title, L"帮助");
    EXPECT_EQ(f[0].type, Type_OpenLocalUrl);
    EXPECT_EQ(f[0].url, L"file:///C:\\Prog\\help\\x.htm?file:///C:\\Prog\\");
    EXPECT_EQ(f[0].data, L"d");
    EXPECT_EQ(f[0].event, L"e");
    EXPECT_EQ(f[1].type, Type_OpenLocalFunc);
    // A TYPE that matches no known text falls back to Type_OpenRemoteUrl.
    EXPECT_EQ(f[2].type, Type_OpenRemoteUrl);  // type text compared exactly
    EXPECT_EQ(f[2].id, 0);
    EXPECT_TRUE(f[2].url.empty());
    EXPECT_EQ(f[3].type, Type_OpenLocalDll);

    EXPECT_EQ(control.FindFunction(L"local"), &control.GetFunctions()[1]);
    EXPECT_EQ(control.FindFunction(L"LOCAL"), nullptr);  // names are case-sensitive
    EXPECT_EQ(control.Execute(L"local"), 0);             // the engine's base handles nothing

    // Loading again replaces the table.
    ASSERT_TRUE(CJOVFunctionControl::LoadFunctions(doc.FindElement(L"ROOT"), L""));
    EXPECT_TRUE(control.GetFunctions().empty());
    CJOVFunctionControl::SetInstance(nullptr);
    EXPECT_FALSE(CJOVFunctionControl::LoadFunctions(doc.FindElement(L"ROOT"), L""));
}

}  // namespace
