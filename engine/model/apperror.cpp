/*
 * Records the first pending application error, turns a code into string-table text or a numbered
 * fallback, and shows it once through the host.
 */
#include "engine/model/apperror.h"

#include "engine/model/host.h"
#include "engine/res/ids.h"
#include "engine/model/strings.h"
#include "platform/base/text.h"

void SetAppError(int32_t code) {
    AppError& e = TheAppError();
    if (e.code == 0) e.code = code;
}

std::u16string AppErrorText(int32_t code) {
    std::u16string text;
    if (code >= 0 && code <= 0xFFFF) text = EngineString(UINT(IDS_APP_ERROR_BASE + code));
    if (text.empty()) text = FormatW(u"Error no. %i", int(code));
    // The cap of 199 characters leaves the terminator room in the 200-character buffer.
    if (text.size() > size_t(kAppErrorTextMax - 1)) text.resize(kAppErrorTextMax - 1);
    return text;
}

void AppErrorText(int32_t code, WCHAR* buffer) {
    std::u16string text = AppErrorText(code);
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
}

void ReportAppError(void* owner) {
    AppError& e = TheAppError();
    if (!e.show || e.code == 0) return;
    std::u16string text = AppErrorText(e.code);
    // Clearing before the box opens lets an error recorded meanwhile become the new pending one.
    e.code = 0;
    Host().ShowMessage(owner, text.c_str(), u"Lumo", kMessageOk);
}
