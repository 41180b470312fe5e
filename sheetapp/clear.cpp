#include "sheetapp/clear.h"

#include "engine/editcommands.h"
#include "sheetapp/app.h"

// The undo program puts the selection's cells back from a snapshot; Clear
// Format leaves values alone, so only the other two recalculate.
void ClearCommand(App& app, int kind) {
    if (!AppActiveSheet(app)) return;
    RecordClear(TheUndoHistory(), kind);
}
