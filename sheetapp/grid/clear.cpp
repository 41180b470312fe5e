#include "sheetapp/grid/clear.h"

#include "engine/edit/editcommands.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/grid/protection.h"
#include "engine/model/session.h"
#include "engine/edit/undo.h"

// The undo program puts the selection's cells back from a snapshot; Clear
// Format leaves values alone, so only the other two recalculate. Under
// protection the menu greys Clear, but the Delete key still reaches it: it
// clears nothing then.
void ClearCommand(BookWindow& book, int kind) {
    if (!ActiveSheetOf(book)) return;
    if (IsProtected(book)) {
        MessageBeep(MB_OK);
        return;
    }
    RecordClear(UndoHistoryOf(SessionOf(book)), kind);
}
