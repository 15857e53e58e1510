/*
 * Checks the crash-dump name helpers: FormatDumpFileName joins a directory, "Dump", zero-padded
 * date and time fields and ".mdmp", and QuoteArgument wraps a path in double quotes.
 */
#include <gtest/gtest.h>

#include "app/DumpName.h"

namespace tester {
namespace {

TEST(DumpName, PadsEveryFieldToTwoDigits) {
    EXPECT_EQ(FormatDumpFileName(L"C:\\Temp\\", {2015, 2, 2, 9, 5, 7}),
              L"C:\\Temp\\Dump20150202090507.mdmp");
    EXPECT_EQ(FormatDumpFileName(L"C:\\Temp\\", {2026, 12, 31, 23, 59, 58}),
              L"C:\\Temp\\Dump20261231235958.mdmp");
}

TEST(DumpName, ReporterArgumentIsQuotedPath) {
    EXPECT_EQ(QuoteArgument(L"C:\\Users\\a b\\Temp\\Dump20150202090507.mdmp"),
              L"\"C:\\Users\\a b\\Temp\\Dump20150202090507.mdmp\"");
}

}  // namespace
}  // namespace tester
