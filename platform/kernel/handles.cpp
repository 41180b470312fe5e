/*
 * Keeps the per-process table that maps HANDLE values to shared kernel objects. InsertObject gives
 * each object the next unused value. The lookups return a shared reference, so an object outlives
 * a close made while a caller still holds it. Remove takes the entry out under the lock but lets
 * the last reference go after the lock is released. Each failed lookup or removal sets
 * ERROR_INVALID_HANDLE.
 */
#include "platform/kernel/handles.h"

#include <mutex>
#include <unordered_map>

#include "platform/base/error.h"

namespace kernel {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
    // Multiples of 4 from 0x100, like the platform's own handles; never reused,
    // so a stale handle cannot reach a newer object.
    uintptr_t next = 0x100;
};

Table& TheTable() {
    static Table* table = new Table;  // outlives static destructors that close handles
    return *table;
}

}  // namespace

HANDLE InsertObject(std::shared_ptr<Object> object) {
    // A null object gets no handle, consumes no value and sets no error.
    if (!object) return nullptr;
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    uintptr_t value = t.next;
    // The counter is advanced under the lock, so two threads never receive the same value.
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> LookupObject(HANDLE handle) {
    Table& t = TheTable();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it != t.objects.end()) return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::shared_ptr<Object> LookupObjectOfKind(HANDLE handle, ObjectKind kind) {
    std::shared_ptr<Object> object = LookupObject(handle);
    // A handle of another kind is treated like an unknown one, while the handle itself stays open.
    if (object && object->kind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

static bool Remove(HANDLE handle, const ObjectKind* kind) {
    std::shared_ptr<Object> doomed;  // released outside the lock: destructors may close files
    Table& t = TheTable();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        // With a kind given, a handle of another kind stays in the table, and the call fails as it
        // would for an unknown handle.
        if (it != t.objects.end() && (!kind || it->second->kind() == *kind)) {
            doomed = std::move(it->second);
            t.objects.erase(it);
        }
    }
    if (!doomed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

bool RemoveHandle(HANDLE handle) { return Remove(handle, nullptr); }
bool RemoveHandle(HANDLE handle, ObjectKind kind) { return Remove(handle, &kind); }

size_t HandleCount() {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    return t.objects.size();
}

}  // namespace kernel

// The result follows the table removal alone; the object may live on in callers that still hold a
// reference.
BOOL CloseHandle(HANDLE handle) { return kernel::RemoveHandle(handle) ? TRUE : FALSE; }
