/*
 * Keeps the process-wide list of run-time class records and answers lookups on it. Each
 * AfxClassInit appends one record under the list's mutex, made during static initialisation by the
 * IMPLEMENT_ macros or, for CObject, just below. FromName scans that list by exact name, and the
 * by-name CreateObject passes its result to the record's factory. IsKindOf instead follows base
 * pointers from the object's own record.
 */
#include "platform/classlib/object.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Classes register during static initialisation, before main; a function-local
// list avoids depending on the order of that between files.
struct ClassList {
    std::mutex lock;
    std::vector<const CRuntimeClass*> classes;
};

ClassList& Classes() {
    // Built on first call, which the language makes thread-safe, so any file's initialisers find
    // it ready.
    static ClassList list;
    return list;
}

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), kNoSchema, nullptr, nullptr};
static const AfxClassInit afxInit_CObject(&CObject::classCObject);

AfxClassInit::AfxClassInit(const CRuntimeClass* cls) {
    ClassList& list = Classes();
    std::lock_guard<std::mutex> hold(list.lock);
    // Appended without a duplicate check; FromName returns the earliest record with a given name.
    list.classes.push_back(cls);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* cls = this; cls; cls = cls->m_pBaseClass) {
        if (cls == base) return true;
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className) {
    if (!className) return nullptr;
    ClassList& list = Classes();
    std::lock_guard<std::mutex> hold(list.lock);
    for (const CRuntimeClass* cls : list.classes) {
        if (std::strcmp(cls->m_lpszClassName, className) == 0) return cls;
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* className) {
    // FromName has released the lock before the factory runs.
    const CRuntimeClass* cls = FromName(className);
    return cls ? cls->CreateObject() : nullptr;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

bool CObject::IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }
