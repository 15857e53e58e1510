// Module 13: the grading table of the website test ("getTestSpeedLevel"),
// sorted by delay limit, and the lookups the window grades a time with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/Module.h"

struct HttpSpeedLevel {
    int isUpStandard = 0;  // 1 when the attribute says exactly "true"
    std::wstring color;    // "#rrggbb"
    int delay = 0;         // limit in ms
    std::wstring name;
    std::wstring id;
};

struct HttpTestSpeedLevelReply : ModuleReply {
    std::vector<HttpSpeedLevel> levels;
};

class CHttpTestSpeedLevel : public IRequestModule {
public:
    // A reply naming more levels than this keeps the first ones.
    static constexpr std::size_t kMaxLevels = 32;
    // Colour of a time that could not be measured (t < 0).
    static constexpr std::uint32_t kUnreachableColor = 0xFFFF0000;
    // Colour of a level whose colour text does not read.
    static constexpr std::uint32_t kUnreadableColor = 0xFF000000;

    int GetModuleId() const override { return MODULE_HTTP_SPEED_LEVEL; }
    int GetNextModuleId() const override;
    void Reset() override;
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
    // The "httpTestSpeedLevels" list (code 1 only), sorted by delay limit,
    // document order kept among equal limits.
    std::unique_ptr<ModuleReply> ReadReply(const char* reply) const override;
    void ApplyReply(const ModuleReply& reply) override;

    const std::vector<HttpSpeedLevel>& GetLevels() const { return levels_; }
    void SetLevels(std::vector<HttpSpeedLevel> levels);

    // Among the levels with a limit above t the one with the smallest limit
    // (first on ties); else the first with the largest limit when that is
    // positive; -1 when the table is empty or has no positive limit.
    int FindLevel(int t) const;
    // "不能访问" for t < 0.
    std::wstring GetLevelName(int t) const;
    // "" for t < 0.
    std::wstring GetLevelId(int t) const;
    // 0xAARRGGBB; kUnreachableColor for t < 0.
    std::uint32_t GetLevelColor(int t) const;
    // Position of t on a 0-100 bar: the level's share of the bar plus how far
    // t lies into it; at least 3, at most 100.
    int GetLevelPercent(int t) const;

private:
    std::vector<HttpSpeedLevel> levels_;
};

// "#rrggbb" read as "#%2X%2X%2X" would: up to two hex digits per component
// in order; components that do not read are 0. 0xFF alpha.
std::uint32_t ParseLevelColor(const std::wstring& text);
