// The class library's root object and its run-time class records.
//
// A class that wants its name known at run time declares DECLARE_DYNAMIC in
// its body and IMPLEMENT_DYNAMIC(cls, base) in one source file. DYNCREATE
// adds a factory (creation by name, as documents and views are made), and
// SERIAL adds a schema number for archives:
//
//   class CStroke : public CObject {
//       DECLARE_SERIAL(CStroke)
//   public:
//       void Serialize(CArchive& ar) override;
//   };
//   IMPLEMENT_SERIAL(CStroke, CObject, 2)     // in stroke.cpp, with archive.h
//
// Every implemented class is entered, once, in a process-wide list so that
// CRuntimeClass::FromName finds it; the records themselves are constants.
#pragma once
#include <cstdint>

#include "platform/base/types.h"

class CObject;
class CArchive;

// The schema of a class that cannot be serialized.
constexpr UINT kNoSchema = 0xFFFF;

struct CRuntimeClass {
    const char* m_lpszClassName;  // ASCII, as archives store it
    int m_nObjectSize;
    UINT m_wSchema;                     // kNoSchema unless the class is serializable
    CObject* (*m_pfnCreateObject)();    // null unless dynamically creatable
    const CRuntimeClass* m_pBaseClass;  // null only for CObject

    // A new object of this class, or null when it has no factory.
    CObject* CreateObject() const;
    // True when this class is `base` or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    bool IsSerializable() const { return m_wSchema != kNoSchema && m_pfnCreateObject != nullptr; }

    // The registered class of that exact name (case-sensitive), or null.
    static const CRuntimeClass* FromName(const char* className);
    // A new object of the named class; null when unknown or not creatable.
    static CObject* CreateObject(const char* className);
};

// Enters a class in the by-name list; the IMPLEMENT_ macros make one per class.
struct AfxClassInit {
    explicit AfxClassInit(const CRuntimeClass* cls);
};

class CObject {
public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Writes or reads the object's fields; the root has none.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* cls) const;
    bool IsSerializable() const;

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

protected:
    CObject() = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)               \
public:                                    \
    static const CRuntimeClass class##cls; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
    DECLARE_DYNAMIC(cls)       \
    static CObject* CreateObject();

// Also declares the typed extraction `ar >> pStroke`, defined by IMPLEMENT_SERIAL.
#define DECLARE_SERIAL(cls) \
    DECLARE_DYNCREATE(cls)  \
    friend CArchive& operator>>(CArchive& ar, cls*& pOb);

#define AFX_IMPLEMENT_RUNTIMECLASS(cls, base, schema, factory)                                            \
    const CRuntimeClass cls::class##cls = {#cls, int(sizeof(cls)), schema, factory, RUNTIME_CLASS(base)}; \
    const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }                      \
    static const AfxClassInit afxInit_##cls(RUNTIME_CLASS(cls));

#define IMPLEMENT_DYNAMIC(cls, base) AFX_IMPLEMENT_RUNTIMECLASS(cls, base, kNoSchema, nullptr)

#define IMPLEMENT_DYNCREATE(cls, base)               \
    CObject* cls::CreateObject() { return new cls; } \
    AFX_IMPLEMENT_RUNTIMECLASS(cls, base, kNoSchema, cls::CreateObject)

// Needs platform/classlib/archive.h where it is used.
#define IMPLEMENT_SERIAL(cls, base, schema)                          \
    CObject* cls::CreateObject() { return new cls; }                 \
    AFX_IMPLEMENT_RUNTIMECLASS(cls, base, schema, cls::CreateObject) \
    [[maybe_unused]] CArchive& operator>>(CArchive& ar, cls*& pOb) { \
        pOb = static_cast<cls*>(ar.ReadObject(RUNTIME_CLASS(cls)));  \
        return ar;                                                   \
    }
