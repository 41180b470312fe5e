#include "platform/classlib/lists.h"

#include "platform/classlib/archive.h"

IMPLEMENT_DYNAMIC(CStringList, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CObList, CObject)

void CObList::Serialize(CArchive& ar) { SerializeOf(ar, nullptr); }

void CObList::SerializeOf(CArchive& ar, const CRuntimeClass* elementClass) {
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD_PTR(GetCount()));
        for (POSITION pos = GetHeadPosition(); pos;) ar.WriteObject(GetNext(pos));
        return;
    }
    DWORD_PTR count = ar.ReadCount();
    ar.CheckCount(count, 2);  // each object takes at least its tag
    for (DWORD_PTR i = 0; i < count; ++i) {
        CObject* object = ar.ReadObject(elementClass);
        // The lists loaded hold objects their owners use: no empty slots.
        if (!object) throw CArchiveException(CArchiveException::badIndex, ar.GetFile()->GetFilePath());
        AddTail(object);
    }
}
