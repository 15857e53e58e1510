/*
 * Turns calls into JSON record lines and reads the commands tests send the host. CallRecord builds
 * the object for one call, and RecordLine stamps it with a time and writes it as a line.
 * ParseCommand checks a command file's object against the rules of its kind and fills a Command
 * only when it is valid.
 */
#include "HostRecord.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace hoststub {

// fields is taken by value, so adding time never changes the caller's object.
std::string RecordLine(Json::Value fields, std::string_view time) {
    fields["time"] = std::string(time);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, fields) + "\n";
}

Json::Value CallRecord(const CallResult& call, int seq) {
    const HostRequest& r = call.request;
    Json::Value v;
    v["event"] = "call";
    v["seq"] = seq;
    v["malformed"] = r.malformed;
    if (r.malformed) v["error"] = r.error;
    v["function"] = r.function;
    v["param"] = ParamKindName(r.kind);
    v["value"] = r.rawValue;
    v["text"] = r.text;
    // A JSON object keeps its keys sorted, so field_order is what keeps the request's order; a
    // name given twice keeps its last value in fields but appears twice in field_order.
    if (r.hasBlock) {
        Json::Value fields(Json::objectValue);
        Json::Value order(Json::arrayValue);
        for (const auto& [name, value] : r.fields) {
            fields[name] = value;
            order.append(name);
        }
        v["fields"] = fields;
        v["field_order"] = order;
    }
    // A null reply is written as JSON null, and an empty reply as "".
    v["reply"] = call.reply ? Json::Value(*call.reply) : Json::Value(Json::nullValue);
    v["source"] = call.source;
    return v;
}

namespace {

bool Int(const Json::Value& root, const char* key, int* out, std::string* error) {
    const Json::Value& v = root[key];
    // A missing key reads as null and fails here just as a wrong type does; booleans are refused
    // explicitly.
    if (!v.isIntegral() || v.isBool()) {
        *error = std::string("\"") + key + "\" is not an integer";
        return false;
    }
    *out = v.asInt();
    return true;
}

}  // namespace

bool ParseCommand(std::string_view json, Command* out, std::string* error) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors)) {
        *error = "not JSON: " + errors;
        return false;
    }
    if (!root.isObject() || !root["cmd"].isString()) {
        *error = "not an object with a \"cmd\" text";
        return false;
    }
    Command c;
    c.name = root["cmd"].asString();
    static const std::pair<const char*, Command::Kind> kSimple[] = {
        {"release", Command::Kind::Release}, {"unload", Command::Kind::Unload},
        {"load", Command::Kind::Load},       {"init", Command::Kind::Init},
        {"threads", Command::Kind::Threads}, {"quit", Command::Kind::Quit},
        {"windows", Command::Kind::Windows},
    };
    bool known = false;
    // Names not in this table fall through to the commands that need more fields.
    for (const auto& [name, kind] : kSimple) {
        if (c.name == name) {
            c.kind = kind;
            known = true;
        }
    }
    if (known) {
        // Release is the only simple command that carries a notification text.
        if (c.kind == Command::Kind::Release) c.text = NotificationText("Release");
    } else if (c.name == "notify") {
        c.kind = Command::Kind::Notify;
        // function wins over text when both are given; a function name is wrapped in the request
        // framing, while a text is sent as it stands.
        if (root["function"].isString()) {
            c.text = NotificationText(root["function"].asString());
        } else if (root["text"].isString()) {
            c.text = root["text"].asString();
        } else {
            *error = "notify needs a \"function\" or a \"text\"";
            return false;
        }
    } else if (c.name == "status") {
        c.kind = Command::Kind::Status;
        if (!Int(root, "value", &c.value, error)) return false;
        c.text = NotificationText("JOVFast_RefreshFastStatu");
    } else if (c.name == "state" || c.name == "replies") {
        c.kind = c.name == "state" ? Command::Kind::State : Command::Kind::Replies;
        c.object = root[c.name];
        // A missing key reads as null and fails this object check.
        if (!c.object.isObject()) {
            *error = "\"" + c.name + "\" needs an object of that name";
            return false;
        }
    } else if (c.name == "resize") {
        c.kind = Command::Kind::Resize;
        if (!Int(root, "width", &c.width, error) || !Int(root, "height", &c.height, error)) {
            return false;
        }
        if (c.width <= 0 || c.height <= 0 || c.width > 8192 || c.height > 8192) {
            *error = "size out of range 1..8192";
            return false;
        }
        c.text = NotificationText("Resize");
    } else if (c.name == "cycle") {
        c.kind = Command::Kind::Cycle;
        // Cycle keeps its count in value, the same field Status uses.
        if (!Int(root, "count", &c.value, error)) return false;
        if (c.value < 1 || c.value > 1000) {
            *error = "count out of range 1..1000";
            return false;
        }
    } else {
        *error = "unknown command \"" + c.name + "\"";
        return false;
    }
    *out = std::move(c);
    // out is written only on success, so a failed parse leaves the caller's Command as it was.
    return true;
}

}  // namespace hoststub
