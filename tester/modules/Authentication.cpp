/*
 * Sends the userAuth request, with the typed account as its only form field when one is set. The
 * reply's user fields go into an AuthenticationReply, and ApplyReply copies them into the module.
 * Reset clears every field taken from a reply but keeps typedAccount_.
 */
#include "modules/Authentication.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

void CAuthentication::Reset() {
    IModule::Reset();
    serverTime_.clear();
    clientIp_.clear();
    clientPort_.clear();
    account_.clear();
    regionId_.clear();
    regionName_.clear();
    downRateText_.clear();
    downRate_ = 0;
}

std::wstring CAuthentication::GetRequestUrl() {
    return tester::CommandUrl(GetUserServletUrl(), L"userAuth");
}

std::wstring CAuthentication::GetRequestBody() {
    std::wstring body;
    if (!typedAccount_.empty()) {
        tester::AppendFormField(body, L"broadbandAccount", typedAccount_);
    }
    return body;
}

std::unique_ptr<ModuleReply> CAuthentication::ReadReply(const char* text) const {
    auto reply = std::make_unique<AuthenticationReply>();
    pugi::xml_document doc;
    pugi::xml_node root = ReadReplyBase(text, doc, *reply);
    // Only a reply without a parsed root skips the user fields; a reply with a root is read
    // whatever its code.
    if (!root) {
        return reply;
    }
    reply->account = tester::GetChildText(root, "broadbandAccount");
    reply->serverTime = tester::GetChildText(root, "curServerTime");
    reply->clientIp = tester::GetChildText(root, "clientIp");
    reply->clientPort = tester::GetChildText(root, "clientPort");
    reply->regionId = tester::GetChildText(root, "regionId");
    reply->regionName = tester::GetChildText(root, "regionName");
    reply->downRateText = tester::GetChildText(root, "downRate");
    // The number is parsed from the same text that is kept, so the two fields describe the same
    // value.
    reply->downRate = tester::ParseDecimal64(reply->downRateText);
    return reply;
}

void CAuthentication::ApplyReply(const ModuleReply& reply) {
    IModule::ApplyReply(reply);
    // A reply of any other type updates only the base state.
    const auto* own = dynamic_cast<const AuthenticationReply*>(&reply);
    if (!own) {
        return;
    }
    account_ = own->account;
    serverTime_ = own->serverTime;
    clientIp_ = own->clientIp;
    clientPort_ = own->clientPort;
    regionId_ = own->regionId;
    regionName_ = own->regionName;
    downRateText_ = own->downRateText;
    downRate_ = own->downRate;
}
