/*
 * Serialises a JsonCpp value compactly through one writer configuration, built once on first call,
 * and appends a single line feed.
 */
#include "modules/JsonText.h"

#include <json/writer.h>

namespace tester {

std::string CompactJson(const Json::Value& value) {
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";  // also drops the blanks after ":" and ","
        b["emitUTF8"] = true;
        b["commentStyle"] = "None";
        return b;
    }();
    std::string text = Json::writeString(builder, value);
    text += '\n';
    return text;
}

}  // namespace tester
