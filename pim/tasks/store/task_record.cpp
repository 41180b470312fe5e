#include "pim/tasks/store/task_record.h"

#include "platform/kernel/clock.h"

namespace agendo {

SYSTEMTIME NoDate() { return timeconv::MakeSystemTime(4501, 1, 1, 12); }

bool IsShownDate(const SYSTEMTIME& date) { return date.wYear >= 1900 && date.wYear <= 3000; }

CTaskRecord& CurrentTask() {
    static CTaskRecord* current = new CTaskRecord;
    return *current;
}

void ResetCurrentTask() {
    CTaskRecord& task = CurrentTask();
    task = CTaskRecord{};
    SYSTEMTIME now{};
    GetLocalTime(&now);
    task.PatternStartDate = now;
    task.StartTime = now;
}

void CopyTaskRecord(CTaskRecord* target, const CTaskRecord& source) { *target = source; }

}  // namespace agendo
