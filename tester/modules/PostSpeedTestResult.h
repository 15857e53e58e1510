// Module 9: submits the whole measurement ("testSpeedResultJsonStr") and
// keeps the server's verdict.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/Module.h"
#include "modules/SpeedTestData.h"

// What the document reads at the moment the body is built, from modules 2,
// 5, 7, 8, 15 and 16; a value is absent when its module does not exist.
struct SpeedResultFacts {
    bool lanConnection = false;
    int processes = 0;
    int devices = 0;
    bool isGuest = false;
    std::optional<std::wstring> account;
    std::optional<std::wstring> envPredetectId;
    std::vector<tester::DownloadNode> nodes;
    std::vector<tester::ConnectionRecord> connections;
    std::vector<tester::StepRecord> steps;
};

// The document: compact, members sorted, 64-bit figures as decimal strings,
// empty lists left out, line feed at the end.
std::string BuildSpeedResultJson(const SpeedResultFacts& facts);

class ISpeedResultSource {
public:
    virtual ~ISpeedResultSource() = default;
    virtual SpeedResultFacts Collect(CModuleManager* manager) = 0;
};

struct SpeedResultReply : ModuleReply {
    std::wstring testspeedResult;
    std::wstring resultId;
    int isStandards = 0;
    int downRateAvg = 0;
    int downRateTop = 0;
    int rateAvg = 0;
    int rateTop = 0;
    std::wstring inComplaint;
    int upRateTop = 0;
    int upRateAvg = 0;
};

class CPostSpeedTestResult : public IRequestModule {
public:
    CPostSpeedTestResult() = default;
    explicit CPostSpeedTestResult(std::unique_ptr<ISpeedResultSource> source)
        : source_(std::move(source)) {}

    int GetModuleId() const override { return MODULE_POST_RESULT; }
    void Reset() override;
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override;
    std::unique_ptr<ModuleReply> ReadReply(const char* reply) const override;
    void ApplyReply(const ModuleReply& reply) override;

    const SpeedResultReply& GetVerdict() const { return verdict_; }
    int GetDownRateAvg() const { return verdict_.downRateAvg; }
    int GetDownRateTop() const { return verdict_.downRateTop; }

private:
    std::unique_ptr<ISpeedResultSource> source_;
    SpeedResultReply verdict_;
};
