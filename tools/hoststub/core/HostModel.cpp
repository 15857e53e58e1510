/*
 * Answers the plug-in's calls as a host would, from a state model that a scenario document fills
 * in. Call parses the request and lets ModelReply answer it and update the state. A scripted reply
 * for the same function then overrides that answer. Finally Call collects the actions to run
 * inside the call and those to run later. The status, user and product documents are built from
 * the current state, with scenario overrides per element, and ApplyStatus is how a carried-out
 * status action reaches the next status document.
 */
#include "HostModel.h"

#include <json/reader.h>

#include <algorithm>
#include <memory>

namespace hoststub {

namespace {

// A scenario value as the text a reply document carries.
std::string Text(const Json::Value& v) {
    if (v.isString()) return v.asString();
    // Booleans become "1" or "0", the way the documents write flags.
    if (v.isBool()) return v.asBool() ? "1" : "0";
    if (v.isIntegral())
        return v.isInt64() ? std::to_string(v.asInt64()) : std::to_string(v.asUInt64());
    // A double is cut toward zero, so 3.7 gives "3" and -2.5 gives "-2"; null, arrays and objects
    // give an empty text.
    if (v.isDouble()) return std::to_string(static_cast<long long>(v.asDouble()));
    return {};
}

// Elements of a document in their fixed order, each with the model's value
// unless the scenario overrides it.
std::string Elements(const std::vector<std::pair<const char*, std::string>>& defaults,
                     const Json::Value& overrides) {
    std::string out;
    // Only the names in defaults are written, in that order, so an override under any other name
    // is ignored; each value is escaped, so an override "a<b" comes out as a&lt;b.
    for (const auto& [name, value] : defaults) {
        std::string v = overrides.isMember(name) ? Text(overrides[name]) : value;
        out += "<" + std::string(name) + ">" + XmlEscape(v) + "</" + name + ">";
    }
    return out;
}

// ProductDocument lists these two products until a scenario's state.products replaces the whole
// list.
Json::Value DefaultProducts() {
    Json::Value list(Json::arrayValue);
    Json::Value a;
    a["tisuRateDesc"] = 20971520;
    a["effectiveTimes"] = 120;
    a["limited"] = 0;
    a["usedTimes"] = 0;
    a["tisuUpRateDesc"] = 4194304;
    a["productName"] = "20M提速包";
    list.append(a);
    Json::Value b;
    b["tisuRateDesc"] = 52428800;
    b["effectiveTimes"] = 90;
    b["limited"] = 0;
    b["usedTimes"] = 30;
    b["tisuUpRateDesc"] = 8388608;
    b["productName"] = "50M提速包";
    list.append(b);
    return list;
}

bool IsIntegral(const Json::Value& v) {
    // Booleans are refused explicitly, so true or false never passes as a number in a scenario.
    return v.isIntegral() && !v.isBool();
}

}  // namespace

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Apostrophes pass through unchanged, which is why attribute values are put in double quotes,
    // as ProductDocument does.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

HostModel::HostModel() : products_(DefaultProducts()) {
    // Each function maps to the statuses that Reaction schedules in order, so Fast_StartFast
    // reports status 1 and then 2; a scenario's reactions key can replace any of these entries.
    reactions_["Fast_StartFast"] = {1, 2};
    reactions_["Fast_StopFast"] = {4, 5};
    reactions_["Fast_YuYueStopFast"] = {7, 2};
    reactions_["Fast_UnYuYueStopFast"] = {7, 2};
}

bool HostModel::LoadScenario(std::string_view json, std::string* error) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // A leading UTF-8 byte order mark is dropped before parsing, so a scenario saved with one
    // still loads.
    if (json.size() >= 3 && json.substr(0, 3) == "\xEF\xBB\xBF") json.remove_prefix(3);
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors)) {
        *error = "scenario is not JSON: " + errors;
        return false;
    }
    if (!root.isObject()) {
        *error = "scenario is not a JSON object";
        return false;
    }
    // Sections are applied in this order and each failure returns at once, so state merged before
    // an error in a later section stays merged.
    if (root.isMember("state") && !MergeState(root["state"], error)) return false;
    if (root.isMember("replies") && !MergeReplies(root["replies"], error)) return false;
    if (root.isMember("reaction_ms")) {
        // asInt64 is read only after the integral check; a negative value is refused because it
        // becomes the delayMs of every later action.
        if (!IsIntegral(root["reaction_ms"]) || root["reaction_ms"].asInt64() < 0) {
            *error = "reaction_ms is not a non-negative integer";
            return false;
        }
        reactionMs_ = root["reaction_ms"].asInt();
    }
    if (root.isMember("sync")) sync_ = root["sync"].asBool();
    const Json::Value& reactions = root["reactions"];
    if (!reactions.isNull()) {
        if (!reactions.isObject()) {
            *error = "reactions is not an object";
            return false;
        }
        // Each function named here gets its whole status list replaced, and an empty list leaves
        // it with no status actions; functions that are not named keep their defaults.
        for (const std::string& name : reactions.getMemberNames()) {
            std::vector<int> statuses;
            for (const Json::Value& s : reactions[name]) {
                if (!IsIntegral(s)) {
                    *error = "reactions." + name + " holds a value that is not a status number";
                    return false;
                }
                statuses.push_back(s.asInt());
            }
            reactions_[name] = statuses;
        }
    }
    // Entries are added to those of earlier loads, and a missing times counts as 1; a negative
    // count is never decremented by InsideActions, so such an entry fires on every matching call.
    for (const Json::Value& entry : root["inside"]) {
        if (!entry.isObject() || !entry["function"].isString() || !entry["notify"].isString()) {
            *error = "inside: each entry needs a function and a notify text";
            return false;
        }
        inside_.push_back({entry["function"].asString(), entry["notify"].asString(),
                           entry.get("times", 1).asInt()});
    }
    return true;
}

bool HostModel::MergeState(const Json::Value& s, std::string* error) {
    if (!s.isObject()) {
        *error = "state is not an object";
        return false;
    }
    // Every integer key is checked before any is assigned, so a wrong type here leaves the numeric
    // state untouched.
    for (const char* key : {"uid", "login_uid", "real_rate", "fast_status"}) {
        if (s.isMember(key) && !IsIntegral(s[key])) {
            *error = std::string("state.") + key + " is not an integer";
            return false;
        }
    }
    if (s.isMember("uid")) uid_ = s["uid"].asInt64();
    if (s.isMember("login_uid")) loginUid_ = s["login_uid"].asInt64();
    if (s.isMember("real_rate")) realRate_ = s["real_rate"].asInt64();
    if (s.isMember("fast_status")) fastStatus_ = s["fast_status"].asInt();
    // Text keys accept any scalar through Text, so a number 5 for lan becomes "5".
    if (s.isMember("lan")) lan_ = Text(s["lan"]);
    if (s.isMember("lan_type")) lanType_ = Text(s["lan_type"]);
    if (s.isMember("net_type")) netType_ = Text(s["net_type"]);
    if (s.isMember("password")) password_ = Text(s["password"]);
    if (s.isMember("stop_time")) stopTime_ = Text(s["stop_time"]);
    if (s.isMember("product_status")) productStatus_ = Text(s["product_status"]);
    for (const char* key : {"status", "info"}) {
        if (!s.isMember(key)) continue;
        if (!s[key].isObject()) {
            *error = std::string("state.") + key + " is not an object";
            return false;
        }
        Json::Value& target = std::string_view(key) == "status" ? statusOverrides_ : infoOverrides_;
        // Overrides merge key by key, so a later state adds or replaces single elements without
        // dropping earlier ones.
        for (const std::string& name : s[key].getMemberNames()) target[name] = s[key][name];
    }
    if (s.isMember("products")) {
        if (!s["products"].isArray()) {
            *error = "state.products is not a list";
            return false;
        }
        // The product list is replaced as a whole, not merged.
        products_ = s["products"];
    }
    return true;
}

bool HostModel::MergeReplies(const Json::Value& replies, std::string* error) {
    if (!replies.isObject()) {
        *error = "replies is not an object";
        return false;
    }
    // A named function's old script is replaced and its position reset to the first reply;
    // functions not named keep their scripts and positions.
    for (const std::string& name : replies.getMemberNames()) {
        const Json::Value& v = replies[name];
        std::vector<std::optional<std::string>> list;
        auto one = [&](const Json::Value& item) -> bool {
            // A JSON null scripts a null reply string, which is distinct from an empty one.
            if (item.isNull()) {
                list.emplace_back(std::nullopt);
            } else if (item.isString()) {
                list.emplace_back(item.asString());
            } else {
                *error = "replies." + name + ": a reply is a text or null";
                return false;
            }
            return true;
        };
        // A single text or null counts as a one-reply list.
        if (v.isArray()) {
            for (const Json::Value& item : v) {
                if (!one(item)) return false;
            }
        } else if (!one(v)) {
            return false;
        }
        replies_[name] = list;
        replyIndex_[name] = 0;
    }
    return true;
}

void HostModel::ApplyStatus(int status) {
    fastStatus_ = status;
}

std::string HostModel::StatusDocument() const {
    // LOGIN becomes "1" once uid_ is positive; JOV_CallLogin brings that about from loginUid_ when
    // the scenario starts with a uid of zero or less.
    std::string login = uid_ > 0 ? "1" : "0";
    return "<STATU>" +
           Elements({{"LOGIN", login},
                     {"ACCOUNT", lan_},
                     {"LANTYPE", lanType_},
                     {"DIALSTATU", "1"},
                     {"FASTSTATU", std::to_string(fastStatus_)},
                     {"REQUESTSTATU", "0"},
                     {"WAITCOUNT", "0"},
                     {"FASTRATE", "0"},
                     {"FASTTIME", "120"},
                     {"LASTFASTTIME", "120"},
                     {"STARTTIME", "0"},
                     {"STOPTIME", stopTime_},
                     {"SERVERTIME", "2026-01-01 08:00:00"},
                     {"MAXTEST", "0"},
                     {"ERRORMSG", ""}},
                    statusOverrides_) +
           "</STATU>";
}

std::string HostModel::UserDocument() const {
    return "<INFO>" +
           Elements({{"UID", std::to_string(uid_)},
                     {"REALRATE", std::to_string(realRate_)},
                     {"NICKNAME", "宽带用户"},
                     {"HEADIMG", ""},
                     {"MARK", "0"},
                     {"LAN", lan_},
                     {"MARKRANK", "0"},
                     {"LEVEL", "1"},
                     {"TOTALEXPERIENCE", "0"},
                     {"CURRENTEXPERIENCE", "0"}},
                    infoOverrides_) +
           "</INFO>";
}

std::string HostModel::ProductDocument() const {
    std::string out = "<root><status>" + XmlEscape(productStatus_) + "</status><RealRate>" +
                      std::to_string(realRate_) + "</RealRate><listTisuRate>";
    static const char* const kAttributes[] = {"tisuRateDesc", "effectiveTimes", "limited",
                                              "usedTimes",    "tisuUpRateDesc", "productName"};
    // Each product becomes one empty tisuRate element with the attributes in fixed order. An
    // attribute the product lacks is left out. Values pass through Text, so a numeric productName
    // still prints.
    for (const Json::Value& p : products_) {
        out += "<tisuRate";
        for (const char* a : kAttributes) {
            if (p.isMember(a)) out += " " + std::string(a) + "=\"" + XmlEscape(Text(p[a])) + "\"";
        }
        out += "/>";
    }
    return out + "</listTisuRate></root>";
}

std::optional<std::optional<std::string>> HostModel::ScriptedReply(const std::string& function) {
    auto it = replies_.find(function);
    // The outer nullopt means the function has no script, so Call uses the model reply; a present
    // value may itself hold nullopt for a scripted null reply.
    if (it == replies_.end() || it->second.empty()) return std::nullopt;
    size_t& index = replyIndex_[function];
    // The index keeps counting but is clamped to the last reply, so a script ["a","b"] answers a,
    // b, b, b.
    std::optional<std::string> reply = it->second[std::min(index, it->second.size() - 1)];
    ++index;
    return reply;
}

std::optional<std::string> HostModel::ModelReply(const HostRequest& r, CallResult* result) {
    const std::string& f = r.function;
    // Query functions return their text and change nothing.
    if (f == "Fast_GetNewFastStatu") return StatusDocument();
    if (f == "JOV_GetUserInfo") return UserDocument();
    if (f == "Fast_GetProductInfo") return ProductDocument();
    if (f == "JOV_GetUID") return std::to_string(uid_);
    if (f == "JOV_GetLan") return lan_;
    if (f == "JOV_GetLanType") return lanType_;
    if (f == "JOV_GetNetType") return netType_;
    if (f == "Client_GetLanPwd") return password_;
    // The functions below change state and reply with an empty text, as does any function the
    // model does not know.
    if (f == "Client_SaveLanPwd") {
        password_ = r.text;
    } else if (f == "Fast_YuYueStopFast") {
        // Field gives an empty text when the request has no ENDTIME field, and that empty text
        // then becomes the stop time.
        stopTime_ = r.Field("ENDTIME");
    } else if (f == "Fast_UnYuYueStopFast") {
        stopTime_ = "0";
    } else if (f == "JOV_CallLogin") {
        if (uid_ <= 0) uid_ = loginUid_;
    } else if (f == "DoFunction") {
        // Any other DoFunction text sets startTester back to false.
        result->startTester = r.text == "Open_SpeedTestExe";
    }
    return std::string();
}

void HostModel::Reaction(const std::string& function, CallResult* result) const {
    auto it = reactions_.find(function);
    if (it != reactions_.end()) {
        // There is one Status action per listed status, each with the same delay; since delays
        // count from the previous action, statuses {1, 2} at 300 ms arrive 300 ms apart.
        for (int s : it->second) {
            Action a;
            a.kind = Action::Kind::Status;
            a.delayMs = reactionMs_;
            a.status = s;
            a.function = "JOVFast_RefreshFastStatu";
            result->later.push_back(a);
        }
    }
    // These notify actions keep the default kind, Notify.
    const char* notify = function == "Fast_GetFastProduct" ? "JOV_RefershUserFastProduct"
                         : function == "JOV_CallLogin"     ? "JOV_OnLoginBack"
                                                           : nullptr;
    if (notify) {
        Action a;
        a.delayMs = reactionMs_;
        a.function = notify;
        result->later.push_back(a);
    }
}

std::vector<Action> HostModel::InsideActions(const std::string& function) {
    std::vector<Action> out;
    for (Inside& entry : inside_) {
        // A times of 0 means the entry is used up, and a positive count drops by one per match;
        // several entries for the same function all fire, in load order.
        if (entry.function != function || entry.times == 0) continue;
        if (entry.times > 0) --entry.times;
        Action a;
        a.function = entry.notify;
        out.push_back(a);
    }
    return out;
}

CallResult HostModel::Call(std::string_view requestUtf8) {
    CallResult result;
    result.request = ParseRequest(requestUtf8);
    // A malformed request gets an empty reply and no actions, and the model state is not touched.
    if (result.request.malformed) {
        result.reply = std::string();
        result.source = "malformed";
        return result;
    }
    const std::string& f = result.request.function;
    // The model runs even when a script will answer, so state changes such as a saved password
    // happen either way.
    std::optional<std::string> model = ModelReply(result.request, &result);
    if (auto scripted = ScriptedReply(f)) {
        result.reply = *scripted;
        result.source = "script";
    } else {
        result.reply = model;
        result.source = "model";
    }
    result.inside = InsideActions(f);
    Reaction(f, &result);
    // In synchronous mode the later actions move, in order and with no delay, behind the inside
    // actions, so everything happens before the call returns.
    if (sync_) {
        for (Action& a : result.later) {
            a.delayMs = 0;
            result.inside.push_back(a);
        }
        result.later.clear();
    }
    return result;
}

Json::Value HostModel::Describe() const {
    Json::Value v;
    // Only the main state and settings are reported; loginUid_, products and scripts are left out.
    v["uid"] = static_cast<Json::Int64>(uid_);
    v["lan"] = lan_;
    v["lan_type"] = lanType_;
    v["net_type"] = netType_;
    v["fast_status"] = fastStatus_;
    v["stop_time"] = stopTime_;
    v["password"] = password_;
    v["sync"] = sync_;
    v["reaction_ms"] = reactionMs_;
    return v;
}

}  // namespace hoststub
