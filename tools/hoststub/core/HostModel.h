// The stand-in host's answers to the plug-in, portable: a state model (user,
// account, boost status, products) read from a scenario, scripted replies per
// function that take precedence over it, and the host's reactions to each
// request (later status changes and notifications), which the Windows shell
// carries out.
#pragma once

#include <json/value.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostRequest.h"

namespace hoststub {

// Something the host does after (or, in the synchronous mode, inside) a call.
struct Action {
    enum class Kind {
        Status,  // set the boost status to `status`, then notify "JOVFast_RefreshFastStatu"
        Notify,  // send the notification `function`
    };
    Kind kind = Kind::Notify;
    int delayMs = 0;  // after the call returned (or after the previous action)
    int status = 0;
    std::string function;
};

struct CallResult {
    HostRequest request;
    std::optional<std::string> reply;  // nullopt: a null reply string
    std::string source;                // "model", "script" or "malformed"
    std::vector<Action> later;         // from the message loop, in order
    std::vector<Action> inside;        // before the call returns, in order
    bool startTester = false;          // "DoFunction" with "Open_SpeedTestExe"
};

class HostModel {
public:
    HostModel();

    // Reads a scenario document (UTF-8 JSON object); false with the reason
    // when it is not one. Keys that are absent keep their defaults.
    bool LoadScenario(std::string_view json, std::string* error);
    // Merges a "state" object (the scenario's key of that name) into the model.
    bool MergeState(const Json::Value& state, std::string* error);
    // Replaces the scripted replies of the functions named in `replies`.
    bool MergeReplies(const Json::Value& replies, std::string* error);

    CallResult Call(std::string_view requestUtf8);
    // A status action is carried out: the status the next status document reports.
    void ApplyStatus(int status);

    std::string StatusDocument() const;
    std::string UserDocument() const;
    std::string ProductDocument() const;

    int FastStatus() const { return fastStatus_; }
    int ReactionMs() const { return reactionMs_; }
    bool Synchronous() const { return sync_; }
    // A short JSON description of the model, for the record.
    Json::Value Describe() const;

private:
    std::optional<std::optional<std::string>> ScriptedReply(const std::string& function);
    std::optional<std::string> ModelReply(const HostRequest& request, CallResult* result);
    void Reaction(const std::string& function, CallResult* result) const;
    std::vector<Action> InsideActions(const std::string& function);

    long long uid_ = 10001;
    long long loginUid_ = 10001;
    std::string lan_ = "ad01";
    std::string lanType_ = "1";
    std::string netType_ = "2";
    std::string password_;
    long long realRate_ = 10485760;
    int fastStatus_ = 0;
    std::string stopTime_ = "0";
    Json::Value statusOverrides_{Json::objectValue};
    Json::Value infoOverrides_{Json::objectValue};
    Json::Value products_{Json::arrayValue};
    std::string productStatus_ = "true";
    int reactionMs_ = 300;
    bool sync_ = false;
    std::map<std::string, std::vector<int>> reactions_;
    // Scripted replies: consumed in order, the last one repeats.
    std::map<std::string, std::vector<std::optional<std::string>>> replies_;
    std::map<std::string, size_t> replyIndex_;
    struct Inside {
        std::string function;
        std::string notify;
        int times = 1;
    };
    std::vector<Inside> inside_;
};

// Escapes & < > " for XML text and attributes.
std::string XmlEscape(std::string_view text);

}  // namespace hoststub
