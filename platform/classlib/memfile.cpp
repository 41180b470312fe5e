/*
 * Reads, writes and seeks over a byte vector through one cursor shared by all calls: writes grow
 * the vector, reads stop at its end.
 */
#include "platform/classlib/memfile.h"

#include <algorithm>
#include <cstring>

UINT CMemFile::Read(void* buffer, UINT count) {
    size_t n = m_pos < m_bytes.size() ? std::min<size_t>(count, m_bytes.size() - m_pos) : 0;
    if (n) std::memcpy(buffer, m_bytes.data() + m_pos, n);
    m_pos += n;
    return UINT(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (count == 0) return;
    // Writing past the end grows the vector; after a seek beyond the end, the gap is zero-filled.
    if (m_pos + count > m_bytes.size()) m_bytes.resize(m_pos + count);
    std::memcpy(m_bytes.data() + m_pos, buffer, count);
    m_pos += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    // Any other `from` counts from the start; e.g. offset -4 from end on 10 bytes gives 6.
    LONGLONG base = from == current ? LONGLONG(m_pos) : from == end ? LONGLONG(m_bytes.size()) : 0;
    LONGLONG to = base + offset;
    if (to < 0) throw CFileException(CFileException::badSeek);
    m_pos = size_t(to);
    return m_pos;
}

void CMemFile::SetLength(ULONGLONG length) {
    m_bytes.resize(size_t(length));
    m_pos = std::min(m_pos, m_bytes.size());
}
