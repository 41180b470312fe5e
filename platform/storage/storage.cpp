/*
 * Reads and writes compound files through libgsf, which is loaded at first use. StgOpenStorage
 * reads the whole file into memory and returns a ReadStorage, whose OpenStream gives read-only
 * ReadStream objects for the root's children. StgCreateDocfile opens the file for writing and
 * returns a WriteStorage, whose CreateStream gives WriteStream objects that keep their bytes in
 * memory. Commit, or the last Release of a storage that was not opened transacted, encodes every
 * stream into one container image in memory and then writes it over the file. Every object starts
 * with one reference and deletes itself on its last Release.
 */
#include "platform/storage/storage.h"

#include <gsf/gsf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/ondemand.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

namespace {

// libgsf is opened with the first compound file: linked in, it and GLib,
// GIO, libxml2 and ICU beneath it (14 libraries) were loaded by every
// process that can open a workbook, before its first screen.
// clang-format off
#define GSF_ENTRY_POINTS(X)                                                                           \
    X(gsf_init) X(gsf_input_memory_new) X(gsf_input_read) X(gsf_input_remaining) X(gsf_input_seek)    \
    X(gsf_input_size) X(gsf_input_tell) X(gsf_infile_msole_new) X(gsf_infile_child_by_index)          \
    X(gsf_infile_name_by_index) X(gsf_infile_num_children) X(gsf_infile_get_type)                     \
    X(gsf_output_memory_new) X(gsf_output_memory_get_bytes) X(gsf_outfile_msole_new)                  \
    X(gsf_outfile_new_child) X(gsf_output_write) X(gsf_output_close) X(gsf_output_size)               \
    X(g_object_unref) X(g_type_check_instance_is_a) X(g_try_malloc) X(g_free) X(g_error_free)                \
    X(g_log_set_handler)
// clang-format on

struct GsfLibrary {
// The argument names the member it declares, which parentheses would not compile.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define GSF_ENTRY_POINT(name) decltype(&::name) name = nullptr;
    // Expands to one member per entry point: a null pointer whose type comes from the function's
    // own declaration in the libgsf and GLib headers, so a signature mismatch fails at compile
    // time rather than at the call.
    GSF_ENTRY_POINTS(GSF_ENTRY_POINT)
#undef GSF_ENTRY_POINT
};

// Filled once by InitGsf; every other function here calls libgsf and GLib through these pointers,
// so none of them may run before InitGsf has returned true.
GsfLibrary g_gsf;

// Opens libgsf and initialises it, once per process; false when it cannot
// be loaded.
bool InitGsf() {
    // A function-local static runs the lambda once, even with concurrent callers, and keeps its
    // answer: a library that failed to load is not tried again in this process.
    static const bool loaded = [] {
        OnDemandLibrary library("libgsf-1.so.114");
// Looks up each entry point by its own name into the member of the same name; ok() is checked only
// after every lookup has been tried.
#define GSF_ENTRY_POINT(name) library.Find(g_gsf.name, #name);
        GSF_ENTRY_POINTS(GSF_ENTRY_POINT)
#undef GSF_ENTRY_POINT
        if (!library.ok()) {
            // The reason is printed only here, since later calls get only the cached false.
            std::fprintf(stderr, "compound files: %s\n", library.error().c_str());
            return false;
        }
        // libgsf is initialised before any of its objects are made.
        g_gsf.gsf_init();
        // A damaged file makes libgsf complain on standard error, assertions
        // of its own among them; the caller is told through the result, and
        // says so in its own words.
        for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:utils"})
            g_gsf.g_log_set_handler(
                domain,
                GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_FLAG_FATAL |
                               G_LOG_FLAG_RECURSION),
                [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        return true;
    }();
    return loaded;
}

// A child of a compound file that is a storage itself.
bool IsInfile(GsfInput* input) {
    // Compares the child's GType with GsfInfile's: a plain stream child is a GsfInput but not a
    // GsfInfile.
    return g_gsf.g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(input), g_gsf.gsf_infile_get_type());
}

// The result for a failed CreateFileW.
HRESULT FromFileError(DWORD error) {
    // Maps the Win32 error of a failed open to a storage error; any error not listed, a denied
    // access among them, becomes STG_E_ACCESSDENIED.
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return STG_E_FILENOTFOUND;
        case ERROR_PATH_NOT_FOUND: return STG_E_PATHNOTFOUND;
        case ERROR_SHARING_VIOLATION: return STG_E_SHAREVIOLATION;
        case ERROR_LOCK_VIOLATION: return STG_E_LOCKVIOLATION;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return STG_E_FILEALREADYEXISTS;
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BAD_PATHNAME: return STG_E_INVALIDNAME;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return STG_E_INSUFFICIENTMEMORY;
        default: return STG_E_ACCESSDENIED;
    }
}

// Turns the STGM share bits (mask 0x70) into CreateFileW sharing: exclusive shares nothing,
// deny-write lets others read, deny-read lets others write, and deny-none or no bits let others do
// both.
DWORD ShareOf(DWORD mode) {
    switch (mode & 0x70) {
        case STGM_SHARE_EXCLUSIVE: return 0;
        case STGM_SHARE_DENY_WRITE: return FILE_SHARE_READ;
        case STGM_SHARE_DENY_READ: return FILE_SHARE_WRITE;
        default: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

// Of the eight values the three share bits can take, 0x50, 0x60 and 0x70 name no share mode and
// are refused; the other five each match a case of ShareOf.
bool ValidShareBits(DWORD mode) {
    DWORD share = mode & 0x70;
    return share == 0 || share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_WRITE ||
           share == STGM_SHARE_DENY_READ || share == STGM_SHARE_DENY_NONE;
}

// A position after a seek, or -1 when it would leave 0..limit.
int64_t SeekTarget(int64_t current, int64_t size, LARGE_INTEGER move, DWORD origin) {
    // Only the lower bound is checked here; callers set the upper one, ReadStream by stopping at
    // the size and WriteStream by refusing anything past UINT32_MAX.
    int64_t base;
    switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = current; break;
        case STREAM_SEEK_END: base = size; break;
        default: return -1;
    }
    // The base is never negative, so only a positive move can overflow: a base of INT64_MAX - 3
    // with a move of 5 is refused instead of wrapping.
    if (move.QuadPart > 0 && base > INT64_MAX - move.QuadPart) return -1;
    int64_t target = base + move.QuadPart;
    // From current 5, a STREAM_SEEK_CUR move of -10 gives -5 and so -1; an unknown origin also
    // gives -1.
    return target < 0 ? -1 : target;
}

// Owns one reference of a GObject.
template <class T>
class GRef {
public:
    GRef() = default;
    explicit GRef(T* p) : p_(p) {}
    ~GRef() { reset(); }
    // Copying is refused, since two copies would each unref the same single reference.
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    // Drops the held reference, if any, before taking `p`, which the GRef then owns without adding
    // a reference of its own.
    void reset(T* p = nullptr) {
        if (p_) g_gsf.g_object_unref(p_);
        p_ = p;
    }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// Holds the reference count and the open file that both storage kinds share; the creator holds the
// first reference, and the last Release deletes the object, which closes the file.
class StorageBase : public IStorage {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Takes ownership of `file`; INVALID_HANDLE_VALUE is accepted and nothing is closed for it.
    explicit StorageBase(HANDLE file) : file_(file) {}
    ~StorageBase() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    HANDLE file_;

private:
    ULONG refs_ = 1;
};

// ---- Reading -----------------------------------------------------------------

class ReadStream : public IStream {
public:
    // Takes over the caller's reference to `input`; the stream's read position is the input's own.
    explicit ReadStream(GsfInput* input) : input_(input) {}
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // Copies at most what remains from the current position: with 10 bytes left and a count of 64,
    // n is 10 and *read reports 10; at the end n is 0 and the call still returns S_OK.
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (read) *read = 0;
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        gsf_off_t left = g_gsf.gsf_input_remaining(input_.get());
        size_t n = size_t(std::min<gsf_off_t>(std::max<gsf_off_t>(left, 0), count));
        if (n && !g_gsf.gsf_input_read(input_.get(), n, static_cast<guint8*>(buffer))) return STG_E_READFAULT;
        if (read) *read = ULONG(n);
        return S_OK;
    }
    // A stream from a read storage refuses every write.
    HRESULT Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        // Example: with a size of 100, STREAM_SEEK_END and a move of 10 give a target of 110; the
        // input is placed at 100, and *position reports 100, read back from libgsf.
        int64_t size = g_gsf.gsf_input_size(input_.get());
        int64_t target = SeekTarget(g_gsf.gsf_input_tell(input_.get()), size, move, origin);
        if (target < 0) return STG_E_INVALIDFUNCTION;
        // Past the end reads nothing; libgsf refuses such a seek, so stop at the end.
        if (g_gsf.gsf_input_seek(input_.get(), std::min(target, size), G_SEEK_SET)) return STG_E_INVALIDFUNCTION;
        if (position) position->QuadPart = ULONGLONG(g_gsf.gsf_input_tell(input_.get()));
        return S_OK;
    }
    HRESULT GetSize(ULARGE_INTEGER* size) override {
        if (!size) return STG_E_INVALIDPOINTER;
        size->QuadPart = ULONGLONG(g_gsf.gsf_input_size(input_.get()));
        return S_OK;
    }

private:
    // The destructor is private so only Release deletes the stream; input_ then drops its
    // reference.
    ~ReadStream() override = default;
    GRef<GsfInput> input_;
    ULONG refs_ = 1;
};

class ReadStorage : public StorageBase {
public:
    // Owns `file` and one reference to `root`, the parsed container; the file stays open, with the
    // sharing it was opened with, for as long as the storage lives.
    ReadStorage(HANDLE file, GsfInfile* root) : StorageBase(file), root_(root) {}

    // A read storage makes no streams; *stream is cleared when a pointer is given.
    HRESULT CreateStream(LPCWSTR, DWORD, DWORD, DWORD, IStream** stream) override {
        if (stream) *stream = nullptr;
        return STG_E_ACCESSDENIED;
    }

    // Opens a direct child of the root by name, read-only; the child reference from libgsf goes
    // either to the new ReadStream or is dropped on each failure path.
    HRESULT OpenStream(LPCWSTR name, void*, DWORD mode, DWORD, IStream** stream) override {
        if (!stream) return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        if (!name) return STG_E_INVALIDNAME;
        // Only the read access value (0 in the low two bits) is accepted.
        if ((mode & 3) != STGM_READ) return STG_E_ACCESSDENIED;
        int index = FindChild(name);
        if (index < 0) return STG_E_FILENOTFOUND;
        GsfInput* child = g_gsf.gsf_infile_child_by_index(root_.get(), index);
        if (!child) return STG_E_FILENOTFOUND;
        // A child that has children of its own is a storage, not a stream.
        if (IsInfile(child) && g_gsf.gsf_infile_num_children(reinterpret_cast<GsfInfile*>(child)) >= 0) {
            g_gsf.g_object_unref(child);
            return STG_E_FILENOTFOUND;
        }
        auto* s = new (std::nothrow) ReadStream(child);
        if (!s) {
            g_gsf.g_object_unref(child);
            return STG_E_INSUFFICIENTMEMORY;
        }
        *stream = s;
        return S_OK;
    }

    // Nothing is ever changed, so a commit succeeds without doing any work.
    HRESULT Commit(DWORD) override { return S_OK; }

private:
    // The child whose name matches exactly, else the first that matches
    // ignoring case; -1 when none.
    int FindChild(LPCWSTR name) {
        // Example: with children "Book", "WORKBOOK" and "Workbook" and a wanted name of
        // "Workbook", index 1 is noted as a loose match but the exact match at index 2 is
        // returned.
        std::u16string wanted(name);
        int loose = -1;
        int n = g_gsf.gsf_infile_num_children(root_.get());
        for (int i = 0; i < n; ++i) {
            // A child whose name libgsf cannot give is passed over.
            const char* child = g_gsf.gsf_infile_name_by_index(root_.get(), i);
            if (!child) continue;
            std::u16string have = Utf8ToUtf16(child);
            if (have == wanted) return i;
            if (loose < 0 && EqualNoCase(have, wanted)) loose = i;
        }
        return loose;
    }

    GRef<GsfInfile> root_;
};

// Reads the whole file behind the handle into a GLib buffer; null when a
// read fails or memory runs out.
guint8* ReadWholeFile(HANDLE file, size_t* length) {
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    uint64_t size = (uint64_t(high) << 32) | low;
    // GetFileSize returns the low 32 bits and writes the high ones; a low part equal to
    // INVALID_FILE_SIZE is a real size unless GetLastError reports a failure.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return nullptr;
    // A file larger than half the address space is refused before any allocation.
    if (size > SIZE_MAX / 2) return nullptr;
    // An empty file still gets one byte, because g_try_malloc of 0 returns null, which here would
    // read as a failure.
    auto* buffer = static_cast<guint8*>(g_gsf.g_try_malloc(size ? size_t(size) : 1));
    if (!buffer) return nullptr;
    size_t done = 0;
    while (done < size) {
        // ReadFile takes a DWORD count, so the file is read in pieces of at most 1 GiB.
        DWORD chunk = DWORD(std::min<uint64_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file, buffer + done, chunk, &got, nullptr)) {
            g_gsf.g_free(buffer);
            return nullptr;
        }
        if (got == 0) break;  // the file shrank meanwhile: parse what there is
        done += got;
    }
    *length = done;
    // *length is what was actually read, which can be less than the size first seen; the caller
    // frees the buffer with g_free or hands it on.
    return buffer;
}

// ---- Writing -----------------------------------------------------------------

class WriteStorage;

// The bytes of a created stream. It grows by doubling with realloc, which
// can move a large block without copying it; new room is left as it is, for
// the writer to fill.
class StreamBytes {
public:
    StreamBytes() = default;
    StreamBytes(const StreamBytes&) = delete;
    StreamBytes& operator=(const StreamBytes&) = delete;
    ~StreamBytes() { std::free(data_); }

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Makes the stream `n` bytes long (n > size); false without memory.
    bool Resize(size_t n) {
        if (n > capacity_) {
            // From empty, a request for 10 bytes gives 4096 bytes of room; at 4096, a request for
            // 5000 doubles the room to 8192; a request larger than double is taken as it is.
            size_t grown = std::max(n, capacity_ < 4096 ? size_t(4096) : capacity_ * 2);
            auto* moved = static_cast<uint8_t*>(std::realloc(data_, grown));
            if (!moved) return false;
            data_ = moved;
            capacity_ = grown;
        }
        // The bytes between the old size and n are left uninitialised; WriteStream fills or zeroes
        // them itself.
        return size_ = n, true;
    }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// A created stream: bytes in memory, written into the container at commit.
class WriteStream : public IStream {
public:
    WriteStream() = default;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // Reads from the bytes in memory; a position at or past the end reads nothing and still
    // returns S_OK.
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (read) *read = 0;
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        size_t n = position_ < bytes_.size() ? std::min<size_t>(count, bytes_.size() - position_) : 0;
        if (n) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        if (read) *read = ULONG(n);
        return S_OK;
    }
    // The checks run in order: a null buffer with a count, then a sealed stream (replaced by a
    // newer one, or committed), which is refused even for zero bytes.
    HRESULT Write(const void* data, ULONG count, ULONG* written) override {
        if (written) *written = 0;
        if (!data && count) return STG_E_INVALIDPOINTER;
        if (sealed_) return STG_E_REVERTED;
        if (count == 0) return S_OK;
        // Example: bytes 4 long, position 10 after a seek, 2 bytes written: end is 12, the bytes
        // grow to 12, bytes 4..9 are zeroed and 10..11 take the data.
        size_t end = position_ + count;
        const size_t had = bytes_.size();
        if (end > had && !bytes_.Resize(end)) return STG_E_MEDIUMFULL;
        // A seek past the end leaves a gap of zeros.
        if (position_ > had) std::memset(bytes_.data() + had, 0, position_ - had);
        std::memcpy(bytes_.data() + position_, data, count);
        position_ = end;
        if (written) *written = count;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        int64_t target = SeekTarget(int64_t(position_), int64_t(bytes_.size()), move, origin);
        // Streams of this container stay below 4 GiB.
        if (target < 0 || target > int64_t(UINT32_MAX)) return STG_E_INVALIDFUNCTION;
        // The position may lie past the end; only a later Write extends the bytes.
        position_ = size_t(target);
        if (position) position->QuadPart = ULONGLONG(position_);
        return S_OK;
    }
    HRESULT GetSize(ULARGE_INTEGER* size) override {
        if (!size) return STG_E_INVALIDPOINTER;
        size->QuadPart = bytes_.size();
        return S_OK;
    }

    // Read by WriteStorage::Commit to copy the bytes into the container.
    const StreamBytes& bytes() const { return bytes_; }
    // Once sealed, a stream refuses further writes; nothing unseals it.
    void Seal() { sealed_ = true; }

private:
    ~WriteStream() override = default;
    StreamBytes bytes_;
    size_t position_ = 0;
    bool sealed_ = false;
    ULONG refs_ = 1;
};

class WriteStorage : public StorageBase {
public:
    // `transacted` decides whether the last Release commits by itself.
    WriteStorage(HANDLE file, bool transacted) : StorageBase(file), transacted_(transacted) {}

    HRESULT CreateStream(LPCWSTR name, DWORD mode, DWORD, DWORD, IStream** stream) override {
        if (!stream) return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        if (committed_) return STG_E_REVERTED;
        // A name longer than 31 characters is refused, the most a compound-file directory entry
        // holds besides its terminator.
        if (!name || !*name || std::u16string_view(name).size() > 31) return STG_E_INVALIDNAME;
        // Read access alone could not write the stream.
        if ((mode & 3) == STGM_READ) return STG_E_INVALIDFLAG;
        auto* s = new (std::nothrow) WriteStream();
        if (!s) return STG_E_INSUFFICIENTMEMORY;
        // An existing stream whose name matches, ignoring case, is replaced only with STGM_CREATE:
        // the old one is sealed, so a caller still holding it gets STG_E_REVERTED on writing, and
        // the entry takes the new stream and the new spelling of the name.
        for (Entry& e : streams_) {
            if (!EqualNoCase(e.name, name)) continue;
            if (!(mode & STGM_CREATE)) {
                s->Release();
                return STG_E_FILEALREADYEXISTS;
            }
            e.stream->Seal();
            e.stream->Release();
            e.name = name;
            e.stream = s;
            s->AddRef();
            *stream = s;
            return S_OK;
        }
        try {
            streams_.push_back(Entry{name, s});
        } catch (const std::bad_alloc&) {
            s->Release();
            return STG_E_INSUFFICIENTMEMORY;
        }
        // One reference stays with the entry, and the one returned belongs to the caller.
        s->AddRef();
        *stream = s;
        return S_OK;
    }

    // A write storage opens no stream; its streams are reached through the pointers CreateStream
    // returned.
    HRESULT OpenStream(LPCWSTR, void*, DWORD, DWORD, IStream** stream) override {
        if (stream) *stream = nullptr;
        return STG_E_FILENOTFOUND;
    }

    // Encodes every stream, in creation order, into a container in a memory sink, and only then
    // writes the finished image over the file, so a failure while encoding leaves the file's bytes
    // as they were.
    HRESULT Commit(DWORD) override {
        if (committed_) return STG_E_REVERTED;
        // committed_ is set before any work, so a failed commit is not retried, and later
        // CreateStream and Commit calls get STG_E_REVERTED.
        committed_ = true;
        GRef<GsfOutput> sink(g_gsf.gsf_output_memory_new());
        GRef<GsfOutfile> container(g_gsf.gsf_outfile_msole_new(sink.get()));
        if (!container) return STG_E_INSUFFICIENTMEMORY;
        bool ok = true;
        for (Entry& e : streams_) {
            // Sealing first means no write can change the bytes while they are copied, or
            // afterwards.
            e.stream->Seal();
            std::string name = Utf16ToUtf8(e.name);
            GsfOutput* child = g_gsf.gsf_outfile_new_child(container.get(), name.c_str(), FALSE);
            if (!child) {
                ok = false;
                break;
            }
            const StreamBytes& bytes = e.stream->bytes();
            // An empty stream still gets its entry in the container, just with nothing written to
            // it.
            if (!bytes.empty() && !g_gsf.gsf_output_write(child, bytes.size(), bytes.data())) ok = false;
            if (!g_gsf.gsf_output_close(child)) ok = false;
            g_gsf.g_object_unref(child);
            if (!ok) break;
        }
        // The container is closed even after a child failed; any failure while encoding is
        // reported as a lack of memory.
        if (!g_gsf.gsf_output_close(reinterpret_cast<GsfOutput*>(container.get()))) ok = false;
        if (!ok) return STG_E_INSUFFICIENTMEMORY;
        // The image belongs to the sink, which stays alive until WriteImage has returned.
        const guint8* image = g_gsf.gsf_output_memory_get_bytes(reinterpret_cast<GsfOutputMemory*>(sink.get()));
        gsf_off_t size = g_gsf.gsf_output_size(sink.get());
        return WriteImage(image, size_t(size));
    }

private:
    struct Entry {
        std::u16string name;
        WriteStream* stream;  // one reference held
    };

    // A storage that was not opened transacted commits on its last Release if no commit happened,
    // and the result is lost there; a transacted one that was never committed leaves the file as
    // it was when opened.
    ~WriteStorage() override {
        if (!transacted_ && !committed_) Commit(STGC_DEFAULT);
        // Then the storage's reference to each stream is dropped; streams the caller still holds
        // stay alive.
        for (Entry& e : streams_) e.stream->Release();
    }

    // Writes from the start of the file and then cuts it at the image's end: an old file of 10000
    // bytes with a 6000-byte image ends up 6000 bytes long.
    HRESULT WriteImage(const guint8* image, size_t size) {
        if (SetFilePointer(file_, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
            return STG_E_WRITEFAULT;
        size_t done = 0;
        while (done < size) {
            // WriteFile takes a DWORD count, so the image goes out in pieces of at most 1 GiB.
            DWORD chunk = DWORD(std::min<size_t>(size - done, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(file_, image + done, chunk, &written, nullptr))
                return GetLastError() == ERROR_DISK_FULL ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
            done += written;
        }
        if (!SetEndOfFile(file_)) return STG_E_WRITEFAULT;
        // A committed file is on the medium: a save renames it over the old one next.
        if (!FlushFileBuffers(file_)) return GetLastError() == ERROR_DISK_FULL ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
        return S_OK;
    }

    std::vector<Entry> streams_;
    bool transacted_;
    bool committed_ = false;
};

}  // namespace

HRESULT StgOpenStorage(LPCWSTR path, IStorage* priority, DWORD mode, void* exclude, DWORD reserved,
                       IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!path) return STG_E_INVALIDNAME;
    // priority and exclude must be null; only a read-only open with a valid share mode gets
    // further.
    if (priority || exclude) return STG_E_INVALIDPARAMETER;
    if ((mode & 3) != STGM_READ) return STG_E_INVALIDFLAG;
    if (!ValidShareBits(mode)) return STG_E_INVALIDFLAG;
    if (!InitGsf()) return E_FAIL;  // the library is not installed
    HANDLE file =
        CreateFileW(path, GENERIC_READ, ShareOf(mode), nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FromFileError(GetLastError());
    size_t length = 0;
    guint8* bytes = ReadWholeFile(file, &length);
    // The file is read whole into memory, while the handle stays open in the storage and keeps the
    // sharing that was asked for.
    if (!bytes) {
        CloseHandle(file);
        return STG_E_READFAULT;
    }
    // TRUE lets the memory input free `bytes` itself; only when no input is made does the buffer
    // need freeing here.
    GRef<GsfInput> source(g_gsf.gsf_input_memory_new(bytes, gsf_off_t(length), TRUE));
    if (!source) {
        g_gsf.g_free(bytes);
        CloseHandle(file);
        return STG_E_INSUFFICIENTMEMORY;
    }
    GError* error = nullptr;
    GsfInfile* root = g_gsf.gsf_infile_msole_new(source.get(), &error);
    // libgsf's error detail is discarded; a null root is what counts.
    if (error) g_gsf.g_error_free(error);
    if (!root) {
        CloseHandle(file);
        return STG_E_FILEALREADYEXISTS;
    }
    // The storage takes over the file and the root's reference, while `source` drops this
    // function's reference on return.
    auto* s = new (std::nothrow) ReadStorage(file, root);
    if (!s) {
        g_gsf.g_object_unref(root);
        CloseHandle(file);
        return STG_E_INSUFFICIENTMEMORY;
    }
    *storage = s;
    return S_OK;
}

HRESULT StgCreateDocfile(LPCWSTR path, DWORD mode, DWORD reserved, IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!path) return STG_E_INVALIDNAME;
    // Write or read-write access is needed; read-only and the undefined access value 3 are
    // refused.
    if ((mode & 3) == STGM_READ || (mode & 3) == 3) return STG_E_INVALIDFLAG;
    if (!ValidShareBits(mode)) return STG_E_INVALIDFLAG;
    if (!InitGsf()) return E_FAIL;  // the library is not installed
    // An existing file keeps its bytes until the commit replaces them.
    DWORD disposition = (mode & STGM_CREATE) ? OPEN_ALWAYS : CREATE_NEW;
    // Without STGM_CREATE an existing file fails with ERROR_FILE_EXISTS, which is returned as
    // STG_E_FILEALREADYEXISTS.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, ShareOf(mode), nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FromFileError(GetLastError());
    // The storage owns the handle from here on; nothing is written until a commit.
    auto* s = new (std::nothrow) WriteStorage(file, (mode & STGM_TRANSACTED) != 0);
    if (!s) {
        CloseHandle(file);
        return STG_E_INSUFFICIENTMEMORY;
    }
    *storage = s;
    return S_OK;
}
