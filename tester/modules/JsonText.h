// JSON text as every document of the tester is written: compact, object
// members in ascending key order, characters outside ASCII as themselves
// (UTF-8, no \u escapes), one line feed at the end.
#pragma once

#include <json/json.h>

#include <string>

namespace tester {

std::string CompactJson(const Json::Value& value);

}  // namespace tester
