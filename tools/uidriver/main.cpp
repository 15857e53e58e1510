// uidriver: drives and reads GUI windows of other processes for
// end-to-end tests. Run `uidriver help` for the commands.

#include "Console.h"
#include "Driver.h"
#include "Failure.h"
#include "Json.h"
#include "Options.h"

#include <windows.h>

#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    // Work in physical pixels, so rectangles, click points and screenshots
    // of DPI-aware programs are not scaled by the system.
    ::SetProcessDPIAware();

    const std::vector<std::wstring> args(argv + 1, argv + argc);
    const uidriver::ParseResult parsed = uidriver::ParseCommandLine(args);
    if (!parsed.options) {
        uidriver::PrintErrorLine(L"uidriver: " + parsed.error + L" (see 'uidriver help')");
        return uidriver::kExitUsage;
    }
    if (parsed.options->command == uidriver::Command::Help) {
        uidriver::WriteStdout(uidriver::ToUtf8(uidriver::UsageText()));
        return uidriver::kExitOk;
    }
    return uidriver::Driver(*parsed.options).Run();
}
