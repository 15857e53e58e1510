// The records that travel along the measurement chain (node lists, probe
// results, download samples) and the bounds put on what the server sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "modules/UrlHost.h"

namespace tester {

// A candidate of "getAllTestSpeedNode".
struct CandidateNode {
    std::wstring serverIp;  // the probe target (an URL)
    std::wstring url;
    std::wstring regionId;
    std::wstring id;
};

// A node of "getTestSpeedNode".
struct DownloadNode {
    std::wstring url;
    std::wstring thread;  // connection count as received
    std::wstring id;
    std::wstring regionId;
    std::wstring passageId;
};

// One echo of the ping form; echoMs is 0 without a successful reply.
struct PingSample {
    std::wstring address;
    int echoMs = 0;
    bool replied = false;
};

// One timing of the TCP-delay form, milliseconds; 999999 when not measured.
struct TcpDelaySample {
    static constexpr std::int64_t kNotMeasured = 999999;
    std::wstring address;
    std::int64_t responseTime = kNotMeasured;
    std::int64_t domainResolution = kNotMeasured;
    std::int64_t connectionElapsedTime = kNotMeasured;
    std::int64_t firstPackElapsedTime = kNotMeasured;
};

// What one connection had received at the end of a step.
struct ConnectionSample {
    int step = 0;  // 1-based
    std::int64_t total = 0;
    std::int64_t delta = 0;
};

struct ConnectionRecord {
    std::wstring nodeId;
    std::vector<ConnectionSample> samples;
};

// All connections and the background traffic at the end of a step.
struct StepRecord {
    int step = 0;  // 1-based
    std::int64_t total = 0;
    std::int64_t delta = 0;
    std::int64_t backDown = 0;  // bytes per second
    std::int64_t backUp = 0;
    std::int64_t backSize = 0;  // background received bytes accumulated
};

// Bounds on server input: list lengths, connections per node and in all,
// and the test duration.
constexpr std::size_t kMaxCandidates = 256;
constexpr std::size_t kMaxDownloadNodes = 64;
constexpr int kMaxThreadsPerNode = 64;
constexpr int kMaxConnections = 256;
constexpr int kDefaultTestSeconds = 15;
constexpr int kMaxTestSeconds = 600;
constexpr std::size_t kMaxProducts = 256;

// A node's "thread" text as a connection count: plain decimal digits
// (blanks around them allowed), capped at kMaxThreadsPerNode; anything else
// is 0.
int ParseThreadCount(const std::wstring& text);

// "testSpeedTimes" as a test duration: 15 when not positive, at most
// kMaxTestSeconds.
int EffectiveTestSeconds(int testSpeedTimes);

// The attribute `name` of a list item, decoded from UTF-8 ("" when missing).
std::wstring ReadAttribute(const pugi::xml_node& item, const char* name);

// Decimal text of a 64-bit number.
std::string DecimalText(std::int64_t value);

}  // namespace tester
