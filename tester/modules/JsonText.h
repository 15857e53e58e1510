// JSON documents of the tester's requests ("jsonStr", "testSpeedResultJsonStr",
// "httpTSResultJsonStr") are written one way: compact, members in key order,
// UTF-8 throughout.
#pragma once

#include <json/value.h>

#include <string>

namespace tester {

// `value` as compact JSON: no white space, object members in ascending key
// order (the byte order of their UTF-8 keys), non-ASCII characters written
// as themselves in UTF-8 (no \u escapes), followed by one line feed.
// Strings put into `value` must be UTF-8 (tester::WideToUtf8).
std::string CompactJson(const Json::Value& value);

}  // namespace tester
