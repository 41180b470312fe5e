// CTaskStore: the program's only path to the task store. Each operation
// finds or creates its item, works on it and releases it; texts for its
// failures are the program's own.
#pragma once
#include <functional>
#include <string>

#include "pim/common/poom_session.h"
#include "pim/tasks/store/task_cache.h"

namespace agendo {

// What the store reads of the frame when it writes a task.
struct StoreContext {
    std::u16string reminderSound;   // written into every saved task with a reminder
    bool recurrenceEdited = false;  // write the current task's pattern
    bool removeRecurrence = false;  // clear the pattern
};

class CTaskStore {
public:
    // Opens the store with the frame's window; `afterReload` runs at the end
    // of every ReloadAll (the frame rebuilds its visible list and rows).
    CTaskStore(HWND owner, const StoreContext* context, TaskCache* cache, std::function<void()> afterReload);
    ~CTaskStore() = default;
    CTaskStore(const CTaskStore&) = delete;
    CTaskStore& operator=(const CTaskStore&) = delete;

    bool IsOpen() const { return session_.IsOpen(); }

    // A new task from the current task; reloads on success.
    BOOL CreateTask();
    // The current task over the stored task; 0 (silently) when it is gone.
    BOOL SaveTask(CEOID oid);
    BOOL DeleteTask(CEOID oid);
    // A new task from the current task, without a reload or a report.
    BOOL CopyAsNewTask();
    BOOL FindTask(CEOID oid);
    // The stored task into the current task.
    BOOL LoadTask(CEOID oid);
    // The stored task's notes (the cache keeps none); empty when it is gone.
    std::u16string Notes(CEOID oid);
    // Rebuilds the frame's cache from the store, then runs afterReload.
    BOOL ReloadAll();
    // Rebuilds the frame's cache from the store, and nothing else.
    void ReloadCache();
    // Whether the stored task `oid` is other than `cached` shows it: gone,
    // new (cached null) or with other values in the fields the cache keeps.
    bool DiffersFrom(CEOID oid, const CTaskCacheItem* cached);
    // Lets the store work out the first occurrence of the current task's
    // pattern on a copy of the stored task, which is then deleted.
    void ComputeRecurrenceDates(CEOID oid);
    void ReceiveFromInfrared();
    // The store's application object, for files (null when the store did not open).
    IPOutlookApp* App() const { return session_.App(); }

    // The current task into an item, and an item into a record (without notes).
    void FillTask(ITask* item);
    void ReadFields(ITask* item, CTaskRecord* record);

private:
    ITask* Find(CEOID oid);
    ITask* NewItem();
    IPOutlookItemCollection* Items() const { return session_.Items(0); }

    pim::PoomSession session_;
    const StoreContext* context_;
    TaskCache* cache_;
    std::function<void()> afterReload_;
};

}  // namespace agendo
