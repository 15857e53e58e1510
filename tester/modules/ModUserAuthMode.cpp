#include "modules/ModUserAuthMode.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"

int CModUserAuthMode::GetNextModuleId() const {
    return GetResultCode() == RESULT_OK && !accountRequired_ ? MODULE_AUTHENTICATION : MODULE_NONE;
}

void CModUserAuthMode::Reset() {
    IModule::Reset();
    accountRequired_ = false;
}

std::wstring CModUserAuthMode::GetRequestUrl() {
    return tester::CommandUrl(GetUserServletUrl(), L"getUserAuthMode");
}

bool CModUserAuthMode::ParseReply(const char* reply) {
    if (!IModule::ParseReply(reply) || GetResultCode() == RESULT_NONE) {
        return false;
    }
    if (GetResultCode() == RESULT_OK) {
        pugi::xml_document doc;
        pugi::xml_node root;
        tester::ParseReplyDocument(reply, doc, root);
        std::wstring mode = tester::GetChildText(root, "userAuthMode");
        accountRequired_ = tester::EqualsNoCase(mode, L"BroadbandAccount");
    }
    return true;
}
