/*
 * Starts the help viewer as its own process on the program's help file, at a topic anchor when one
 * is given, or says there is no help when it cannot start.
 */
#include "sheetapp/window/help.h"

#include <string>

#include "platform/kernel/handles.h"
#include "platform/kernel/process.h"
#include "platform/user/user.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/programname.h"

bool ShowHelp(const WCHAR* topic) {
    std::u16string commandLine = u"lumo.htm";
    if (topic && *topic) commandLine += u"#" + std::u16string(topic);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(u"PegHelp.exe", commandLine.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                        &info)) {
        // A "?" that does nothing looks broken: say there is no help.
        MessageBoxW(GetActiveWindow(), LoadAppString(IDS_NO_HELP).c_str(), kProgramTitle, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The viewer runs on by itself, so both handles are closed at once and nothing here waits on
    // it.
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return true;
}
