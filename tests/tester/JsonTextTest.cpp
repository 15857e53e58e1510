#include <gtest/gtest.h>

#include "modules/JsonText.h"
#include "modules/ServerApi.h"

namespace {

TEST(CompactJson, WritesCompactSortedUtf8WithOneLineFeed) {
    Json::Value list(Json::arrayValue);
    Json::Value item(Json::objectValue);
    item["url"] = "http://a.example/x?a=1&b=2";
    item["id"] = 7;
    list.append(item);
    list.append(Json::Value(Json::arrayValue));

    Json::Value doc(Json::objectValue);
    doc["zeta"] = false;
    doc["name"] = tester::WideToUtf8(L"宽带 \u00e9\U0001F600");
    doc["Alpha"] = "";
    doc["alpha"] = -1;
    doc["list"] = list;
    doc["empty"] = Json::Value(Json::objectValue);

    // Keys are ordered byte by byte, so uppercase "Alpha" sorts before "alpha".
    EXPECT_EQ(tester::CompactJson(doc),
              "{\"Alpha\":\"\",\"alpha\":-1,\"empty\":{},\"list\":[{\"id\":7,\"url\":"
              "\"http://a.example/x?a=1&b=2\"},[]],\"name\":\"\xE5\xAE\xBD\xE5\xB8\xA6 "
              "\xC3\xA9\xF0\x9F\x98\x80\",\"zeta\":false}\n");
}

TEST(CompactJson, KeepsLongArraysOnOneLine) {
    // The styled writer breaks arrays longer than its right margin onto
    // lines of their own unless the indentation is empty.
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < 40; ++i) {
        list.append(999999);
    }
    std::string text = tester::CompactJson(list);
    // The only line feed is the final one, even with 40 elements.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    EXPECT_EQ(text.find(' '), std::string::npos);
}

TEST(CompactJson, EscapesOnlyWhatJsonRequires) {
    Json::Value doc(Json::objectValue);
    doc["s"] = "a\"b\\c/d\te\x01";
    EXPECT_EQ(tester::CompactJson(doc), "{\"s\":\"a\\\"b\\\\c/d\\te\\u0001\"}\n");
    EXPECT_EQ(tester::CompactJson(Json::Value()), "null\n");
}

}  // namespace
