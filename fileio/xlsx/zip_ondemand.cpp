// libzip opened with the first .xlsx file rather than linked: linked, it is
// loaded with the cryptography library it depends on by every run of every
// program that links the file formats, some tens of thousands of relocations
// and a hundred and fifty page faults before main, though most runs never
// open a zip. The calls the .xlsx reader and writer make are defined here,
// hidden in the program, and forward to the library; while it cannot be
// loaded they fail as the library fails (a null archive or source, -1), so
// the file gets the usual clean error.
#include <cstdio>
#include <cstring>

#define ZIP_EXTERN __attribute__((visibility("hidden")))
#include <zip.h>

#include "platform/base/ondemand.h"

namespace {

// clang-format off
#define ZIP_ENTRY_POINTS(X)                                                                                 \
    X(zip_close) X(zip_discard) X(zip_error_fini) X(zip_error_init) X(zip_fclose) X(zip_file_add)           \
    X(zip_fopen_index) X(zip_fread) X(zip_get_name) X(zip_get_num_entries) X(zip_open_from_source)          \
    X(zip_source_buffer) X(zip_source_buffer_create) X(zip_source_close) X(zip_source_free) X(zip_source_keep) \
    X(zip_source_open) X(zip_source_read) X(zip_source_stat) X(zip_stat_index) X(zip_stat_init)
// clang-format on

struct ZipLibrary {
// The argument names the member it declares, which parentheses would not compile.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ZIP_ENTRY_POINT(name) decltype(&::name) name = nullptr;
    ZIP_ENTRY_POINTS(ZIP_ENTRY_POINT)
#undef ZIP_ENTRY_POINT
};

// The library's calls, once per process; null when it cannot be loaded.
const ZipLibrary* Zip() {
    static const ZipLibrary* const zip = []() -> const ZipLibrary* {
        static ZipLibrary calls;
        OnDemandLibrary library("libzip.so.4");
#define ZIP_ENTRY_POINT(name) library.Find(calls.name, #name);
        ZIP_ENTRY_POINTS(ZIP_ENTRY_POINT)
#undef ZIP_ENTRY_POINT
        if (!library.ok()) {
            std::fprintf(stderr, "zip archives: %s\n", library.error().c_str());
            return nullptr;
        }
        return &calls;
    }();
    return zip;
}

}  // namespace

// Set up and torn down without the library too: a caller's error and stat
// records are plain structures.
void zip_error_init(zip_error_t* error) {
    if (const ZipLibrary* z = Zip()) return z->zip_error_init(error);
    std::memset(error, 0, sizeof *error);
}
void zip_error_fini(zip_error_t* error) {
    if (const ZipLibrary* z = Zip()) z->zip_error_fini(error);
}
void zip_stat_init(zip_stat_t* st) {
    if (const ZipLibrary* z = Zip()) return z->zip_stat_init(st);
    std::memset(st, 0, sizeof *st);
}

// Only an archive or source the library made reaches these.
int zip_close(zip_t* archive) { return Zip()->zip_close(archive); }
void zip_discard(zip_t* archive) { Zip()->zip_discard(archive); }
int zip_fclose(zip_file_t* file) { return Zip()->zip_fclose(file); }
zip_int64_t zip_file_add(zip_t* archive, const char* name, zip_source_t* source, zip_flags_t flags) {
    return Zip()->zip_file_add(archive, name, source, flags);
}
zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    return Zip()->zip_fopen_index(archive, index, flags);
}
zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t n) { return Zip()->zip_fread(file, buffer, n); }
const char* zip_get_name(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    return Zip()->zip_get_name(archive, index, flags);
}
zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
    return Zip()->zip_get_num_entries(archive, flags);
}
zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
    return Zip()->zip_open_from_source(source, flags, error);
}
zip_source_t* zip_source_buffer(zip_t* archive, const void* data, zip_uint64_t n, int freeIt) {
    return Zip()->zip_source_buffer(archive, data, n, freeIt);
}
int zip_source_close(zip_source_t* source) { return Zip()->zip_source_close(source); }
void zip_source_keep(zip_source_t* source) { Zip()->zip_source_keep(source); }
int zip_source_open(zip_source_t* source) { return Zip()->zip_source_open(source); }
zip_int64_t zip_source_read(zip_source_t* source, void* buffer, zip_uint64_t n) {
    return Zip()->zip_source_read(source, buffer, n);
}
int zip_source_stat(zip_source_t* source, zip_stat_t* st) { return Zip()->zip_source_stat(source, st); }
int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st) {
    return Zip()->zip_stat_index(archive, index, flags, st);
}

// Where every archive starts: without the library, no source, so no archive.
zip_source_t* zip_source_buffer_create(const void* data, zip_uint64_t n, int freeIt, zip_error_t* error) {
    const ZipLibrary* z = Zip();
    return z ? z->zip_source_buffer_create(data, n, freeIt, error) : nullptr;
}
void zip_source_free(zip_source_t* source) {
    if (source) Zip()->zip_source_free(source);
}
