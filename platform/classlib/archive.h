// Archives: the class library's binary form of objects, read and written
// through a buffer over a CFile. Byte layout (all numbers little-endian, no
// header, no padding):
//
//   numbers   BYTE, WORD, DWORD, LONG, int (i32), short (i16), float, double,
//             LONGLONG, as their bytes; POINT/CPoint as i32 x, y; SIZE as
//             i32 cx, cy; RECT/CRect as i32 left, top, right, bottom.
//   string    FF, then FE FF (UTF-16 follows), then the length in characters:
//             one byte below 255; else FF and a u16 below 0xFFFE; else FF,
//             FF FF and a u32; then the characters in UTF-16LE, no terminator.
//             An empty string is FF FE FF 00. On reading, a length without the
//             FE FF mark gives 8-bit characters of the device's code page.
//   count     u16 below 0xFFFF; else FF FF and a u32.
//   object    a tag, then the object's own Serialize data. Tags:
//               00 00          no object;
//               FF FF          a new class: u16 schema, u16 name length, the
//                              name in 8-bit characters; then a new object;
//               0x8000 | n     a new object of the class in entry n;
//               n (< 0x7FFF)   the object already in entry n;
//               FF 7F + u32    the same two forms for entries of 0x7FFF and
//                              above (bit 31 set: a class).
//             Entry 0 stands for "no object"; each class and each object
//             written takes the next entry, in the order written.
//
// Archives are outside input. Every count and length is checked against the
// bytes left before anything is allocated, every tag against the table, every
// class against the one asked for and its schema against the program's: a
// failure throws CArchiveException and the archive is not read further.
// Loading refuses references back to an object already read, since the
// lists that hold loaded objects own them, and the same object twice would be
// deleted twice.
#pragma once
#include <cstdint>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/base/types.h"
#include "platform/classlib/cstring.h"
#include "platform/classlib/exceptions.h"
#include "platform/classlib/file.h"
#include "platform/classlib/object.h"
#include "platform/gdi/geometry.h"

class CDocument;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };

    // The file must stay open for the archive's life. A loading archive reads
    // from the file's current position to its end.
    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // A storing archive not closed writes what it holds (errors ignored)
    // unless made with bNoFlushOnDelete.
    ~CArchive();

    bool IsLoading() const { return m_loading; }
    bool IsStoring() const { return !m_loading; }
    CFile* GetFile() const { return m_file; }
    // Writes the buffer to the file (storing) and ends the archive.
    void Close();
    // Ends the archive without writing what is buffered.
    void Abort();
    void Flush();

    // Raw bytes. Read returns fewer only at the end of the file.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    void WriteCount(DWORD_PTR count);
    DWORD_PTR ReadCount();
    // Throws unless `count` items of at least `bytesEach` bytes fit in the
    // bytes left; every read of a count that sizes an allocation passes here.
    void CheckCount(uint64_t count, uint64_t bytesEach) const;
    // Bytes not yet read (loading).
    uint64_t BytesLeft() const;

    void WriteObject(const CObject* object);
    // An object of `requested` (or a class derived from it), made by its
    // class's factory and filled by its Serialize; null for the "no object"
    // tag. The caller owns it.
    CObject* ReadObject(const CRuntimeClass* requested);
    void WriteClass(const CRuntimeClass* cls);
    const CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr);

    CArchive& operator<<(BYTE v) { return PutLE(v, 1); }
    CArchive& operator<<(WORD v) { return PutLE(v, 2); }
    CArchive& operator<<(short v) { return PutLE(uint16_t(v), 2); }
    CArchive& operator<<(DWORD v) { return PutLE(v, 4); }
    CArchive& operator<<(LONG v) { return PutLE(uint32_t(v), 4); }
    CArchive& operator<<(LONGLONG v) { return PutLE(uint64_t(v), 8); }
    CArchive& operator<<(ULONGLONG v) { return PutLE(v, 8); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(const char16_t* s) { return *this << CString(s); }
    CArchive& operator<<(POINT p) { return *this << LONG(p.x) << LONG(p.y); }
    CArchive& operator<<(SIZE s) { return *this << LONG(s.cx) << LONG(s.cy); }
    // clang-format off
    CArchive& operator<<(const RECT& r) { return *this << LONG(r.left) << LONG(r.top) << LONG(r.right) << LONG(r.bottom); }
    CArchive& operator<<(const CObject* object) { WriteObject(object); return *this; }
    // clang-format on

    // clang-format off
    CArchive& operator>>(BYTE& v) { v = BYTE(GetLE(1)); return *this; }
    CArchive& operator>>(WORD& v) { v = WORD(GetLE(2)); return *this; }
    CArchive& operator>>(short& v) { v = short(uint16_t(GetLE(2))); return *this; }
    CArchive& operator>>(DWORD& v) { v = DWORD(GetLE(4)); return *this; }
    CArchive& operator>>(LONG& v) { v = LONG(uint32_t(GetLE(4))); return *this; }
    CArchive& operator>>(LONGLONG& v) { v = LONGLONG(GetLE(8)); return *this; }
    CArchive& operator>>(ULONGLONG& v) { v = GetLE(8); return *this; }
    // clang-format on
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& s);
    CArchive& operator>>(POINT& p) { return *this >> p.x >> p.y; }
    CArchive& operator>>(SIZE& s) { return *this >> s.cx >> s.cy; }
    CArchive& operator>>(RECT& r) { return *this >> r.left >> r.top >> r.right >> r.bottom; }
    // Any object (of a class derived from CObject); see ReadObject.
    CArchive& operator>>(CObject*& object) {
        object = ReadObject(nullptr);
        return *this;
    }

    CDocument* m_pDocument = nullptr;  // the document being loaded or stored, when one is

private:
    // Table entries: classes and objects share one numbering.
    struct LoadEntry {
        const CRuntimeClass* cls;  // set for a class entry
        bool object;               // an object entry (its pointer is not kept)
    };

    CArchive& PutLE(uint64_t v, int bytes);
    uint64_t GetLE(int bytes);
    void FillBuffer(size_t need);
    void FlushBuffer();
    [[noreturn]] void Fail(int cause) const;
    void RequireStoring() const;
    void RequireLoading() const;
    void WriteTag(DWORD entry, bool isClass);
    const CRuntimeClass* ReadClassRecord(const CRuntimeClass* requested);

    CFile* m_file;
    bool m_loading;
    bool m_flushOnDelete;
    bool m_closed = false;
    int m_depth = 0;  // loading: objects being read inside one another
    std::vector<uint8_t> m_buffer;
    size_t m_pos = 0;         // next byte to read or write in m_buffer
    size_t m_end = 0;         // loading: bytes valid in m_buffer
    uint64_t m_fileLeft = 0;  // loading: bytes of the file not yet in the buffer

    // Storing: entry numbers of classes and objects already written.
    std::unordered_map<const void*, DWORD> m_storeMap;
    DWORD m_storeCount = 1;
    // Loading: one element per entry, entry 0 the "no object".
    std::vector<LoadEntry> m_loadTable;
};

// Elements of arrays as archives hold them (CArray::Serialize): each through
// the archive's operators for its type.
template <class T>
void SerializeElements(CArchive& ar, T* items, int count) {
    if (ar.IsStoring()) {
        for (int i = 0; i < count; ++i) ar << items[i];
    } else {
        for (int i = 0; i < count; ++i) ar >> items[i];
    }
}

// The least bytes one element of T takes in an archive, for the count check
// before an array is sized.
template <class T>
constexpr uint64_t ArchivedSize() {
    if constexpr (std::is_base_of_v<RECT, T>) return 16;
    else if constexpr (std::is_base_of_v<POINT, T> || std::is_base_of_v<SIZE, T>) return 8;
    else if constexpr (std::is_arithmetic_v<T>) return sizeof(T);
    else return 1;  // strings and objects: at least their first byte
}
