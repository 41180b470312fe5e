// Annotation sidecars: the bytes are read as the gallery reads a sidecar
// (note, sound file, play flag, then the strokes, each of the stroke class),
// and once more as a list of objects of any class, so every tag form and
// class check is reached. Whatever the bytes, the read ends in success or an
// archive exception, and every object made is deleted.
#include <cstdint>

#include "fuzz/fuzz.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/lists.h"
#include "platform/classlib/memfile.h"
#include "platform/classlib/tests/sample_stroke.h"

namespace {

using sample::CStroke;

void DeleteAll(CObList& list) {
    while (!list.IsEmpty()) delete list.RemoveHead();
}

void ReadSidecar(const uint8_t* data, size_t size) {
    CMemFile file(std::span<const uint8_t>(data, size));
    CArchive ar(&file, CArchive::load, 4096);
    CObList strokes(10);
    try {
        CString note, sound;
        DWORD play;
        ar >> note >> sound >> play;
        strokes.SerializeOf(ar, RUNTIME_CLASS(CStroke));
        for (POSITION pos = strokes.GetHeadPosition(); pos;) {
            if (!strokes.GetNext(pos)->IsKindOf(RUNTIME_CLASS(CStroke))) fuzz::Broken("a stroke of another class");
        }
    } catch (const CArchiveException&) {}
    DeleteAll(strokes);
}

void ReadObjects(const uint8_t* data, size_t size) {
    CMemFile file(std::span<const uint8_t>(data, size));
    CArchive ar(&file, CArchive::load, 4096);
    CObList objects(10);
    try {
        objects.Serialize(ar);
    } catch (const CArchiveException&) {}
    DeleteAll(objects);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadSidecar(data, size);
    ReadObjects(data, size);
    return 0;
}
