// Putting the copied range on the clipboard as text. Kept apart from the text
// reading and writing so that programs which only read and write files (the
// harnesses) do not take in the windowing layer the clipboard lives in.
#include "engine/model/apperror.h"
#include "fileio/streams/stream.h"
#include "fileio/text/textio.h"
#include "platform/user/clipboard.h"

void RenderTextClipboard(const WorkbookDoc& doc, const SheetRange& copied) {
    MemoryStream text;
    if (!WriteRangeText(doc, copied, text)) {
        MemoryStreamFree(text);
        return;
    }
    if (!SetClipboardData(CF_UNICODETEXT, text.buffer)) {
        MemoryStreamFree(text);
        SetAppError(kErrClipboard);
    }
}
