/*
 * Implements CArchive, a buffered reader and writer of little-endian values over a CFile. Every
 * typed operator goes through PutLE or GetLE, which share one byte buffer with Read and Write.
 * m_pos is the cursor in that buffer; when loading, m_end and m_fileLeft track what is buffered
 * and what the file still holds. WriteObject and WriteClass number classes and objects in one
 * sequence starting at 1, kept in m_storeMap. ReadObject and ReadClassRecord rebuild the same
 * numbering in m_loadTable, so a reader must consume records in the order they were written.
 */
#include "platform/classlib/archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;      // with the entry number of a class written before
constexpr WORD kBigObjectTag = 0x7FFF;  // a u32 entry follows
constexpr DWORD kBigClassTag = 0x80000000u;
// The largest entry the two-byte tag can carry; 0x7FFF itself is taken by kBigObjectTag.
constexpr DWORD kMaxSmallEntry = 0x7FFE;
// The longest class name a record may carry; ours are short identifiers.
constexpr WORD kMaxClassName = 64;
// Bounds how deeply ReadObject can recurse through nested Serialize calls.
constexpr int kMaxDepth = 64;

constexpr WORD kUnicodeMark = 0xFFFE;

}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : m_file(file), m_loading((mode & load) != 0), m_flushOnDelete((mode & bNoFlushOnDelete) == 0) {
    // The caller's buffer is not needed: ours is sized the same.
    m_buffer.resize(size_t(std::clamp(bufferSize, 128, 1 << 20)));
    if (m_loading) {
        ULONGLONG length = m_file->GetLength();
        ULONGLONG position = m_file->GetPosition();
        // A position past the length gives 0 instead of wrapping the unsigned subtraction.
        m_fileLeft = length > position ? length - position : 0;
        // Entry 0 is reserved for "no object", so the first class read becomes entry 1, matching
        // m_storeCount's start.
        m_loadTable.push_back({nullptr, false});
    }
}

CArchive::~CArchive() {
    if (m_closed) return;
    if (!m_loading && m_flushOnDelete) {
        try {
            // A destructor must not throw, so a failed write is dropped here.
            FlushBuffer();
        } catch (const CException&) {
            // The program did not close the archive and cannot hear of it now.
        }
    }
}

void CArchive::Close() {
    if (m_closed) return;
    // If this write throws, m_closed stays false and the destructor tries the flush once more.
    if (!m_loading) FlushBuffer();
    m_closed = true;
}

// The buffered bytes are left unwritten; the destructor then does nothing either.
void CArchive::Abort() { m_closed = true; }

void CArchive::Flush() {
    if (!m_loading) FlushBuffer();
}

void CArchive::Fail(int cause) const {
    throw CArchiveException(cause, m_file ? m_file->GetFilePath().GetString() : nullptr);
}

void CArchive::RequireStoring() const {
    if (m_loading) Fail(CArchiveException::readOnly);
}

void CArchive::RequireLoading() const {
    if (!m_loading) Fail(CArchiveException::writeOnly);
}

void CArchive::FlushBuffer() {
    if (m_pos) {
        m_file->Write(m_buffer.data(), UINT(m_pos));
        m_pos = 0;
    }
}

// Makes at least `need` (<= buffer size) bytes available at m_pos, or throws
// at the end of the file.
void CArchive::FillBuffer(size_t need) {
    // Enough is already buffered, so the file is not read.
    if (m_end - m_pos >= need) return;
    size_t have = m_end - m_pos;
    // The total is checked first, so a short file fails before anything is moved or read.
    if (have + m_fileLeft < need) Fail(CArchiveException::endOfFile);
    // Unread bytes slide to the front. For example, with a 4096-byte buffer, m_pos 4094 and need
    // 4, two bytes move to 0..1 and reading refills from 2.
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, have);
    m_pos = 0;
    m_end = have;
    while (m_end < need) {
        // Reads as much as fits, capped at what the file still holds.
        size_t want = size_t(std::min<uint64_t>(m_buffer.size() - m_end, m_fileLeft));
        UINT got = m_file->Read(m_buffer.data() + m_end, UINT(want));
        if (got == 0) Fail(CArchiveException::endOfFile);  // the file shrank under us
        m_end += got;
        m_fileLeft -= got;
    }
}

uint64_t CArchive::BytesLeft() const { return m_loading ? (m_end - m_pos) + m_fileLeft : 0; }

void CArchive::CheckCount(uint64_t count, uint64_t bytesEach) const {
    uint64_t left = BytesLeft();
    // Items of zero size count as one byte, so the division is defined.
    if (bytesEach == 0) bytesEach = 1;
    // Dividing instead of multiplying cannot overflow. For example, with 1500 bytes left, 1000
    // two-byte items fail because 750 < 1000.
    if (count > left / bytesEach) Fail(CArchiveException::endOfFile);
}

UINT CArchive::Read(void* buffer, UINT count) {
    RequireLoading();
    auto* out = static_cast<uint8_t*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_pos == m_end) {
            // At the end of the file Read returns short instead of throwing.
            if (m_fileLeft == 0) break;
            FillBuffer(1);
        }
        size_t n = std::min<size_t>(count - done, m_end - m_pos);
        std::memcpy(out + done, m_buffer.data() + m_pos, n);
        m_pos += n;
        done += UINT(n);
    }
    return done;
}

void CArchive::Write(const void* buffer, UINT count) {
    RequireStoring();
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        if (m_pos == m_buffer.size()) FlushBuffer();
        size_t n = std::min<size_t>(count, m_buffer.size() - m_pos);
        std::memcpy(m_buffer.data() + m_pos, in, n);
        m_pos += n;
        in += n;
        count -= UINT(n);
    }
}

CArchive& CArchive::PutLE(uint64_t v, int bytes) {
    RequireStoring();
    // Values are at most 8 bytes and the buffer at least 128, so one flush always makes room.
    if (m_buffer.size() - m_pos < size_t(bytes)) FlushBuffer();
    // Low byte first: 0x1234 in two bytes is 34 12.
    for (int i = 0; i < bytes; ++i) m_buffer[m_pos++] = uint8_t(v >> (8 * i));
    return *this;
}

uint64_t CArchive::GetLE(int bytes) {
    RequireLoading();
    FillBuffer(size_t(bytes));
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(m_buffer[m_pos++]) << (8 * i);
    return v;
}

CArchive& CArchive::operator<<(float v) { return PutLE(std::bit_cast<uint32_t>(v), 4); }
CArchive& CArchive::operator<<(double v) { return PutLE(std::bit_cast<uint64_t>(v), 8); }

CArchive& CArchive::operator>>(float& v) {
    v = std::bit_cast<float>(uint32_t(GetLE(4)));
    return *this;
}

CArchive& CArchive::operator>>(double& v) {
    v = std::bit_cast<double>(GetLE(8));
    return *this;
}

// ---- Counts and strings ----

void CArchive::WriteCount(DWORD_PTR count) {
    // 0xFFFF is the escape, so a count of exactly 0xFFFF takes the long form FF FF FF FF 00 00.
    if (count < 0xFFFF) {
        *this << WORD(count);
    } else {
        // Counts beyond 32 bits cannot be written in this form.
        if (count > 0xFFFFFFFFu) Fail(CArchiveException::genericException);
        *this << WORD(0xFFFF) << DWORD(count);
    }
}

DWORD_PTR CArchive::ReadCount() {
    WORD small;
    *this >> small;
    if (small != 0xFFFF) return small;
    DWORD big;
    *this >> big;
    return big;
}

CArchive& CArchive::operator<<(const CString& s) {
    size_t length = size_t(s.GetLength());
    *this << BYTE(0xFF) << WORD(kUnicodeMark);
    // For example, a length of 300 is written as FF FE FF FF 2C 01 before the characters.
    if (length < 0xFF) {
        *this << BYTE(length);
    } else if (length < 0xFFFE) {
        *this << BYTE(0xFF) << WORD(length);
    } else {
        *this << BYTE(0xFF) << WORD(0xFFFF) << DWORD(length);
    }
    for (char16_t c : s.View()) *this << WORD(c);
    return *this;
}

CArchive& CArchive::operator>>(CString& s) {
    // FF FE FF before the length marks UTF-16; the length itself is a byte,
    // else (byte FF) a u16, else (u16 FFFF) a u32.
    bool wide = false;
    BYTE b;
    *this >> b;
    uint64_t length = b;
    if (b == 0xFF) {
        WORD w;
        *this >> w;
        // After the mark a fresh length byte follows; if it is FF, the u16 length is read into w.
        if (w == kUnicodeMark) {
            wide = true;
            *this >> b;
            length = b;
            if (b == 0xFF) *this >> w;
        }
        // Without the mark, b is still FF and w already holds the u16 length, so FF 05 00 reads as
        // five 8-bit characters.
        if (b == 0xFF) {
            length = w;
            if (w == 0xFFFF) {
                DWORD d;
                *this >> d;
                // FFFFFFFF announces a 64-bit length, beyond any archive here.
                if (d == 0xFFFFFFFFu) Fail(CArchiveException::endOfFile);
                length = d;
            }
        }
    }
    // The length is checked before the string is allocated.
    CheckCount(length, wide ? 2 : 1);
    if (wide) {
        std::u16string text(size_t(length), u'\0');
        for (char16_t& c : text) c = char16_t(GetLE(2));
        s = CString(std::move(text));
    } else {
        std::string bytes(size_t(length), '\0');
        Read(bytes.data(), UINT(length));
        // 8-bit text is decoded with the system ANSI code page.
        s = CString(DecodeCodePage(CP_ACP, bytes));
    }
    return *this;
}

// ---- Classes and objects ----

void CArchive::WriteTag(DWORD entry, bool isClass) {
    // Class entry 3 becomes 0x8003. Object entry 0x8000 becomes FF 7F followed by the u32
    // 0x00008000.
    if (entry <= kMaxSmallEntry) {
        *this << WORD(isClass ? (kClassTag | entry) : entry);
    } else {
        *this << WORD(kBigObjectTag) << DWORD(isClass ? (kBigClassTag | entry) : entry);
    }
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    RequireStoring();
    auto known = m_storeMap.find(cls);
    // A class already written is sent as a reference tag only.
    if (known != m_storeMap.end()) {
        WriteTag(known->second, true);
        return;
    }
    size_t nameLength = std::strlen(cls->m_lpszClassName);
    *this << kNewClassTag << WORD(cls->m_wSchema) << WORD(nameLength);
    // The name goes out as 8-bit bytes with no terminator.
    Write(cls->m_lpszClassName, UINT(nameLength));
    m_storeMap.emplace(cls, m_storeCount++);
}

void CArchive::WriteObject(const CObject* object) {
    RequireStoring();
    if (!object) {
        *this << kNullTag;
        return;
    }
    auto known = m_storeMap.find(object);
    if (known != m_storeMap.end()) {
        WriteTag(known->second, false);
        return;
    }
    const CRuntimeClass* cls = object->GetRuntimeClass();
    // Only a class the reader can make again may be written.
    if (!cls->IsSerializable()) Fail(CArchiveException::badClass);
    WriteClass(cls);
    // The object takes its entry before Serialize, so objects nested inside it get later numbers,
    // just as ReadObject pushes them.
    m_storeMap.emplace(object, m_storeCount++);
    // Serialize is not const, hence the cast.
    const_cast<CObject*>(object)->Serialize(*this);
}

// Reads a class tag; returns the class, or null for the "no object" tag.
// Any other tag (a reference to an object) fails.
const CRuntimeClass* CArchive::ReadClassRecord(const CRuntimeClass* requested) {
    WORD tag;
    *this >> tag;
    if (tag == kNullTag) return nullptr;
    const CRuntimeClass* cls = nullptr;
    if (tag == kNewClassTag) {
        WORD schema, nameLength;
        *this >> schema >> nameLength;
        // The length bounds the stack buffer; the zeroed buffer supplies the terminator.
        if (nameLength == 0 || nameLength > kMaxClassName) Fail(CArchiveException::badClass);
        char name[kMaxClassName + 1] = {};
        if (Read(name, nameLength) != nameLength) Fail(CArchiveException::endOfFile);
        cls = CRuntimeClass::FromName(name);
        if (!cls || !cls->IsSerializable()) Fail(CArchiveException::badClass);
        if (schema != cls->m_wSchema) Fail(CArchiveException::badSchema);
        // The new class takes the next entry, matching the writer's numbering.
        m_loadTable.push_back({cls, false});
    } else {
        DWORD entry;
        if (tag == kBigObjectTag) {
            *this >> entry;
            // The long form must have bit 31 set; a long reference to an object is refused.
            if (!(entry & kBigClassTag)) Fail(CArchiveException::badIndex);
            entry &= ~kBigClassTag;
        } else {
            // A short tag without 0x8000 is an object reference, which loading refuses.
            if (!(tag & kClassTag)) Fail(CArchiveException::badIndex);
            entry = tag & ~kClassTag;
        }
        // Object entries have a null cls, so a reference to one fails here as well.
        if (entry == 0 || entry >= m_loadTable.size() || !m_loadTable[entry].cls) Fail(CArchiveException::badIndex);
        cls = m_loadTable[entry].cls;
    }
    // A null `requested` accepts any class.
    if (requested && !cls->IsDerivedFrom(requested)) Fail(CArchiveException::badClass);
    return cls;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested) {
    RequireLoading();
    const CRuntimeClass* cls = ReadClassRecord(requested);
    // Unlike ReadObject, the "no object" tag is an error here.
    if (!cls) Fail(CArchiveException::badClass);
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
    RequireLoading();
    const CRuntimeClass* cls = ReadClassRecord(requested);
    if (!cls) return nullptr;
    CObject* object = cls->CreateObject();
    if (!object) Fail(CArchiveException::badClass);
    // This entry is pushed before Serialize so nested objects are numbered as the writer numbered
    // them.
    m_loadTable.push_back({nullptr, true});
    // Objects holding objects nest no deeper than this, whatever the bytes say.
    if (++m_depth > kMaxDepth) {
        delete object;
        Fail(CArchiveException::badIndex);
    }
    try {
        object->Serialize(*this);
    } catch (...) {
        --m_depth;
        delete object;
        throw;
    }
    --m_depth;
    return object;
}
