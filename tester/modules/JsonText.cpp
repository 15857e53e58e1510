#include "modules/JsonText.h"

#include <memory>
#include <sstream>

namespace tester {

std::string CompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    // Json::Value keeps object members in a sorted map, so they come out in
    // ascending key order.
    std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    std::ostringstream out;
    writer->write(value, &out);
    out << '\n';
    return out.str();
}

}  // namespace tester
