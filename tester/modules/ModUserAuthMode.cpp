/*
 * Sends the getUserAuthMode command with an empty body, reads the mode from a successful reply and
 * keeps whether it named a broadband account; that flag decides whether authentication follows.
 */
#include "modules/ModUserAuthMode.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

int CModUserAuthMode::GetNextModuleId() const {
    // Only code 1 with no account needed leads on to module 2; any other case ends the chain here.
    return GetResultCode() == RESULT_OK && !accountRequired_ ? MODULE_AUTHENTICATION : MODULE_NONE;
}

void CModUserAuthMode::Reset() {
    IModule::Reset();
    accountRequired_ = false;
}

std::wstring CModUserAuthMode::GetRequestUrl() {
    return tester::CommandUrl(GetUserServletUrl(), L"getUserAuthMode");
}

std::unique_ptr<ModuleReply> CModUserAuthMode::ReadReply(const char* text) const {
    auto reply = std::make_unique<UserAuthModeReply>();
    pugi::xml_document doc;
    pugi::xml_node root = ReadReplyBase(text, doc, *reply);
    if (root && reply->code == RESULT_OK) {
        std::wstring mode = tester::GetChildText(root, "userAuthMode");
        reply->accountRequired = tester::EqualsNoCase(mode, L"BroadbandAccount");
    }
    return reply;
}

void CModUserAuthMode::ApplyReply(const ModuleReply& reply) {
    IModule::ApplyReply(reply);
    // A plain base reply leaves the flag false, as the virtual Reset called by the base left it.
    if (const auto* own = dynamic_cast<const UserAuthModeReply*>(&reply)) {
        accountRequired_ = own->accountRequired;
    }
}
