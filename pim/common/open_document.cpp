/*
 * Trims spaces and one pair of surrounding quotes from the command line. When the rest names a
 * file of the given kind, it opens its own object-model session, imports the file and reports the
 * result in a box.
 */
#include "pim/common/open_document.h"

#include "platform/kernel/com.h"
#include "platform/user/user.h"

namespace pim {

bool ImportOpenedDocument(const std::u16string& commandLine, pimfiles::FileKind kind, const char16_t* program) {
    std::u16string path = commandLine;
    while (!path.empty() && path.front() == u' ') path.erase(0, 1);
    while (!path.empty() && path.back() == u' ') path.pop_back();
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') path = path.substr(1, path.size() - 2);
    // An empty line, a "--" command or a file of another kind returns false, and nothing is shown.
    if (path.empty() || path.starts_with(u"--") || pimfiles::KindOfName(path) != kind) return false;
    pimfiles::ImportReport report;
    CoInitializeEx(nullptr, 0);
    IPOutlookApp* app = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                   reinterpret_cast<void**>(&app))) &&
        SUCCEEDED(app->Logon(nullptr))) {
        pimfiles::ImportFile(app, path, &report);
        app->Logoff();
    } else {
        report.error = "the store cannot be opened";
    }
    if (app) app->Release();
    CoUninitialize();
    // Once the kind matches, the box is always shown and true returned, even when the store could
    // not be opened.
    MessageBoxW(nullptr, pimfiles::DescribeImport(report).c_str(), program,
                MB_OK | (report.error.empty() ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    return true;
}

}  // namespace pim
