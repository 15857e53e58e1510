// The tester's program-wide log: a file "Log" beside the executable, written
// through log4cplus. The root threshold is OFF as delivered; the key LOG_LEVEL
// in section SPEEDTEST_DEBUG of JOVClient.ini lowers it for diagnosis.
#pragma once

namespace tester {

// Finishes the log set-up on the main thread (entry step 1): opens the file
// (emptying it), attaches it to the root logger, records the main thread.
void StartLogging();

// Applies a threshold (10000 DEBUG, 20000 INFO, 40000 ERROR, 60000 OFF).
void SetLogThreshold(int level);

}  // namespace tester

// printf-style on wide format strings; nothing is formatted when the level is
// disabled, and a message longer than the buffer is cut.
void LogDebug(const wchar_t* format, ...);
void LogInfo(const wchar_t* format, ...);
void LogDebugTo(const wchar_t* logger, const wchar_t* format, ...);
void LogInfoTo(const wchar_t* logger, const wchar_t* format, ...);
void LogErrorTo(const wchar_t* logger, const wchar_t* format, ...);
