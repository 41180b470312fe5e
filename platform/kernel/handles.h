// Kernel objects behind HANDLE values. Files, find handles and processes (and
// later threads, events and mutexes) are reference-counted objects in one
// per-process table; CloseHandle closes any kind. A handle keeps its object
// alive, and so does a caller that looked it up, so closing a handle while
// another thread still uses the object is safe.
//
// A new object kind derives from kernel::Object and gives its kind tag; kinds
// that can be waited on will add their wait support in a derived base.
#pragma once
#include <memory>

#include "platform/base/types.h"

namespace kernel {

enum class ObjectKind { File, Find, Process, Thread, Event, Mutex, Semaphore, Database, DatabaseFind };

class Object {
public:
    explicit Object(ObjectKind kind) : kind_(kind) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ObjectKind kind() const { return kind_; }

private:
    ObjectKind kind_;
};

// Enters an object into the table and returns its new handle (never null and
// never INVALID_HANDLE_VALUE; values are not reused within a process).
HANDLE InsertObject(std::shared_ptr<Object> object);

// The object behind a handle, or null (last error ERROR_INVALID_HANDLE).
std::shared_ptr<Object> LookupObject(HANDLE handle);

// The object behind a handle when it is of the given kind; null otherwise
// (last error ERROR_INVALID_HANDLE).
template <class T>
std::shared_ptr<T> Lookup(HANDLE handle, ObjectKind kind);

// Removes a handle; the object goes when its last reference does. With a kind,
// only a handle of that kind is closed. False (ERROR_INVALID_HANDLE) when the
// handle is not in the table.
bool RemoveHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle, ObjectKind kind);

// How many handles are open (tests look for leaks with it).
size_t HandleCount();

}  // namespace kernel

// Closes a handle of any kind.
BOOL CloseHandle(HANDLE handle);

namespace kernel {
std::shared_ptr<Object> LookupObjectOfKind(HANDLE handle, ObjectKind kind);

template <class T>
std::shared_ptr<T> Lookup(HANDLE handle, ObjectKind kind) {
    return std::static_pointer_cast<T>(LookupObjectOfKind(handle, kind));
}
}  // namespace kernel
