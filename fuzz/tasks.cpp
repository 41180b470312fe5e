// Task blocks as the registry hands them over (the global tasks' value): a
// count word and that many blocks, read into a workbook's task list. Each
// task read is compiled as the task dialogs do, and the list written back
// must read the same tasks again.
#include <vector>

#include "engine/model/apperror.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    WorkbookDoc& doc = fuzz::ReceivingBook();
    // The value in a block of its own, so reading past it is caught.
    const std::vector<uint8_t> value(data, data + size);
    TaskArray& tasks = *doc.tasks;
    const int32_t read = ReadTaskBlockList(tasks, value.data(), value.size() / 2, true);
    if (read < 0 || read > tasks.size) fuzz::Broken("more tasks counted than read");
    ClearAppError();
    for (int32_t i = 0; i < tasks.size; ++i) {
        CheckTaskSyntax(tasks[i].text);
        ClearAppError();
        CellInTrigger(tasks[i].trigger, CellPos{0, 0, 0});
    }
    const std::vector<uint8_t> written = WriteGlobalTaskBlockList(tasks);
    TaskArray& again = *NewWorkbookDoc()->tasks;
    if (ReadTaskBlockList(again, written.data(), written.size() / 2, true) != read)
        fuzz::Broken("the tasks written back do not read the same");
    return 0;
}
