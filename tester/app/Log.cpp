#include "Log.h"

#include <windows.h>

#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>

#include <codecvt>
#include <cstdarg>
#include <cwchar>
#include <locale>
#include <memory>
#include <string>

#include "AppConfig.h"

namespace tester {
namespace {

constexpr wchar_t kLayoutPattern[] = L"%D{%y-%m-%d %H:%M:%S:%Q}|%t|%-16c|%m%n";
constexpr std::size_t kMessageBufferChars = 8192;

// Process-wide log set-up, built during static initialisation.
struct LogSetup {
    DWORD mainThreadId = 0;
    std::wstring pattern = kLayoutPattern;
    // Stored beside the pattern in use; no appender uses it.
    std::wstring shortPattern = L"%D{%H:%M:%S:%Q}|%t|%-16c|%m%n";
    std::wstring filePath;

    LogSetup() {
        log4cplus::initialize();
        log4cplus::Logger::getRoot().setLogLevel(log4cplus::OFF_LOG_LEVEL);
        std::wstring dir = GetModuleDirectory();
        if (!dir.empty() && dir.back() == L'\\') {
            dir.pop_back();
        }
        filePath = dir + L"\\Log";
    }
};

LogSetup& Setup() {
    static LogSetup setup;
    return setup;
}

// Built before the entry function, as the rest of the process-wide settings.
[[maybe_unused]] const LogSetup& g_staticSetup = Setup();

void Write(const log4cplus::Logger& logger, log4cplus::LogLevel level, const wchar_t* format,
           va_list args) {
    if (!logger.isEnabledFor(level)) {
        return;
    }
    // _vsnwprintf keeps the Windows meaning of %s in wide formats (a wide
    // string), which every caller relies on; it does not terminate a cut text.
    wchar_t buffer[kMessageBufferChars];
    _vsnwprintf(buffer, kMessageBufferChars - 2, format, args);
    buffer[kMessageBufferChars - 2] = L'\0';
    logger.forcedLog(level, buffer);
    if (::GetCurrentThreadId() != Setup().mainThreadId) {
        // Worker threads are short-lived; free their per-thread logging data.
        log4cplus::threadCleanup();
    }
}

}  // namespace

void StartLogging() {
    LogSetup& setup = Setup();
    log4cplus::initialize();
    setup.mainThreadId = ::GetCurrentThreadId();
    log4cplus::SharedAppenderPtr appender(
        new log4cplus::FileAppender(setup.filePath, std::ios_base::trunc, true));
    appender->setName(L"fileAppender");
    appender->setLayout(std::make_unique<log4cplus::PatternLayout>(setup.pattern));
    // The file is written as UTF-8 so that every character of a message
    // survives, whatever the user's ANSI code page.
    static_cast<log4cplus::FileAppender*>(appender.get())
        ->imbue(std::locale(std::locale::classic(), new std::codecvt_utf8_utf16<wchar_t>));
    log4cplus::Logger::getRoot().addAppender(appender);
}

void SetLogThreshold(int level) { log4cplus::Logger::getRoot().setLogLevel(level); }

}  // namespace tester

void LogDebug(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    tester::Write(log4cplus::Logger::getRoot(), log4cplus::DEBUG_LOG_LEVEL, format, args);
    va_end(args);
}

void LogInfo(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    tester::Write(log4cplus::Logger::getRoot(), log4cplus::INFO_LOG_LEVEL, format, args);
    va_end(args);
}

void LogDebugTo(const wchar_t* logger, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    tester::Write(log4cplus::Logger::getInstance(logger), log4cplus::DEBUG_LOG_LEVEL, format,
                  args);
    va_end(args);
}

void LogInfoTo(const wchar_t* logger, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    tester::Write(log4cplus::Logger::getInstance(logger), log4cplus::INFO_LOG_LEVEL, format,
                  args);
    va_end(args);
}

void LogErrorTo(const wchar_t* logger, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    tester::Write(log4cplus::Logger::getInstance(logger), log4cplus::ERROR_LOG_LEVEL, format,
                  args);
    va_end(args);
}
