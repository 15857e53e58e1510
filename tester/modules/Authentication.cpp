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

bool CAuthentication::ParseReply(const char* reply) {
    if (!IModule::ParseReply(reply) || GetResultCode() == RESULT_NONE) {
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_node root;
    tester::ParseReplyDocument(reply, doc, root);
    account_ = tester::GetChildText(root, "broadbandAccount");
    serverTime_ = tester::GetChildText(root, "curServerTime");
    clientIp_ = tester::GetChildText(root, "clientIp");
    clientPort_ = tester::GetChildText(root, "clientPort");
    regionId_ = tester::GetChildText(root, "regionId");
    regionName_ = tester::GetChildText(root, "regionName");
    downRateText_ = tester::GetChildText(root, "downRate");
    downRate_ = tester::ParseDecimal64(downRateText_);
    return true;
}
