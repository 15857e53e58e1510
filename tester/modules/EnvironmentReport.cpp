/*
 * Builds the environment pre-detection report. GetRequestBody collects facts from the source when
 * one is set, Apply turns them into fields, and ComposeBody writes those fields as a form body.
 * The reply's pre-detect id is kept only when the code is RESULT_OK. GetNextModuleId picks the
 * all-nodes module after success and the speed-test nodes module otherwise.
 */
#include "modules/EnvironmentReport.h"

#include "app/AppConfig.h"
#include "modules/EnvironmentRules.h"
#include "modules/ServerApi.h"

int CEnvironmentReport::GetNextModuleId() const {
    return GetResultCode() == RESULT_OK ? MODULE_ALL_SPEED_NODES : MODULE_SPEED_TEST_NODES;
}

void CEnvironmentReport::Reset() {
    IModule::Reset();
    // Reset clears only the reply's id; the collected fields stay until the next Apply.
    preDetectId_.clear();
}

std::wstring CEnvironmentReport::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"saveEnvironmentPreDetectResult");
}

void CEnvironmentReport::Apply(const EnvironmentFacts& facts) {
    // An absent account, process count or device count keeps its previous value, while an absent
    // rate becomes 0.
    if (facts.account) {
        broadbandAccount_ = *facts.account;
    }
    if (facts.processes) {
        processes_ = *facts.processes;
    }
    if (facts.devices) {
        devices_ = *facts.devices;
    }
    backDownRate_ = facts.backDownRate ? envrules::TruncateRate(*facts.backDownRate) : 0;
    backUpRate_ = facts.backUpRate ? envrules::TruncateRate(*facts.backUpRate) : 0;
    dialType_ = facts.lanConnection ? L"router" : L"dial";
    os_ = facts.os;
    cpu_ = facts.cpu;
    cpuFrequency_ = facts.cpuMhz;
    memory_ = envrules::MemoryMegabytes(facts.totalMemoryBytes);
    memoryUsedRatio_ = facts.memoryLoad;
    firewall_ = facts.firewall;
    mac_ = facts.mac;
    dns_ = envrules::JoinDnsServers(facts.dns1, facts.dns2);
    wireless_ = facts.wireless;
    // The result is computed last, from the counts and down rate just set, including any values
    // kept from an earlier Apply.
    detectResult_ = envrules::DetectResult(devices_, processes_, backDownRate_);
}

std::wstring CEnvironmentReport::ComposeBody() const {
    std::wstring body;
    tester::AppendFormField(body, L"broadbandAccount", broadbandAccount_);
    tester::AppendFormField(body, L"dialType", dialType_);
    tester::AppendFormNumber(body, L"detectResult", detectResult_);
    tester::AppendFormNumber(body, L"processes", processes_);
    tester::AppendFormNumber(body, L"devices", devices_);
    tester::AppendFormNumber(body, L"backDownRate", backDownRate_);
    tester::AppendFormNumber(body, L"backUpRate", backUpRate_);
    tester::AppendFormNumber(body, L"isWireless", wireless_);
    tester::AppendFormField(body, L"os", os_);
    tester::AppendFormField(body, L"cpu", cpu_);
    tester::AppendFormNumber(body, L"cpuFrequency", cpuFrequency_);
    tester::AppendFormNumber(body, L"memory", memory_);
    tester::AppendFormNumber(body, L"memoryUsedRatio", memoryUsedRatio_);
    tester::AppendFormField(body, L"dns", dns_);
    tester::AppendFormNumber(body, L"firewall", firewall_);
    tester::AppendFormField(body, L"mac", mac_);
    return body;
}

std::wstring CEnvironmentReport::GetRequestBody() {
    if (source_) {
        // Without a source, the body is built from the fields of the last Apply.
        Apply(source_->Collect(GetManager()));
    }
    return ComposeBody();
}

std::unique_ptr<ModuleReply> CEnvironmentReport::ReadReply(const char* text) const {
    auto reply = std::make_unique<EnvironmentReportReply>();
    pugi::xml_document doc;
    pugi::xml_node root = ReadReplyBase(text, doc, *reply);
    // The id is read only from a parsed reply with RESULT_OK; otherwise it stays empty.
    if (root && reply->code == RESULT_OK) {
        reply->preDetectId = tester::GetChildText(root, "environmentPreDetectId");
    }
    return reply;
}

void CEnvironmentReport::ApplyReply(const ModuleReply& reply) {
    IModule::ApplyReply(reply);
    if (const auto* own = dynamic_cast<const EnvironmentReportReply*>(&reply)) {
        preDetectId_ = own->preDetectId;
    }
}
