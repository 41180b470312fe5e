// The registry: keys and typed values shared by every process of one device.
//
// It lives in one SQLite file, <device root>/.system/registry.sqlite3, opened
// once per process in WAL mode, so many programs read and write it at once and
// a value one writes is seen by the others at their next call. Key and value
// names compare case-insensitively (the whole BMP); names keep the spelling
// they were created with. Value types and bytes are kept exactly as written.
// Subkeys and values enumerate in creation order; rewriting a value keeps its
// place. The access mask is not enforced: any open key can be written.
//
// A damaged, foreign or locked registry file makes calls fail with
// ERROR_BADDB, ERROR_CANTOPEN, ERROR_CANTREAD or ERROR_CANTWRITE; nothing in
// the file is changed then.
#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// Only ever passed as null; declared so the calls keep their usual shape.
struct _FILETIME;
struct _SECURITY_ATTRIBUTES;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;

// Access rights (accepted, not enforced).
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// RegCreateKeyExW options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Subkey paths are split at '\'; empty parts are skipped, so "" or null names
// the key itself. A null or empty value name is the key's default value.
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// Creates every missing key along the path; *lpdwDisposition (optional) tells
// whether the last one was new.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                     _SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition);
LONG RegCloseKey(HKEY hKey);
// lpData null with lpcbData set: only the type and size. A buffer smaller than
// the value gives ERROR_MORE_DATA with the size needed in *lpcbData.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Deletes the key with all its subkeys and values (an empty lpSubKey: hKey
// itself). Handles still open on them then fail with ERROR_KEY_DELETED. A root
// cannot be deleted (ERROR_ACCESS_DENIED).
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
// *lpcName: in, the buffer's size in characters; out, the name's length
// without the terminator (also when the buffer is too small: ERROR_MORE_DATA).
// ERROR_NO_MORE_ITEMS past the last subkey. No classes or times are kept:
// a class buffer gets an empty text and a time is left alone.
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcName, LPDWORD lpReserved, LPWSTR lpClass,
                   LPDWORD lpcClass, _FILETIME* lpftLastWriteTime);
// As RegEnumKeyExW for the name, as RegQueryValueExW for the data.
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Every write is committed when its call returns; this also copies the
// write-ahead log into the main file.
LONG RegFlushKey(HKEY hKey);

// Conveniences over the calls above, for the platform and the programs.
namespace registry {

// One open key, closed when the object goes.
class Key {
public:
    Key() = default;
    explicit Key(HKEY h) : h_(h) {}
    Key(Key&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Key& operator=(Key&& o) noexcept;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { Close(); }

    // The result of RegOpenKeyExW / RegCreateKeyExW; the key is held on success.
    LONG Open(HKEY root, std::u16string_view path);
    LONG Create(HKEY root, std::u16string_view path, DWORD* disposition = nullptr);
    void Close();
    HKEY get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HKEY h_ = nullptr;
};

struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// A value's bytes as text: UTF-16 up to its first zero (an odd last byte is
// dropped), as ReadString reads it.
std::u16string Text(const Value& value);

// A whole value of an open key; nullopt with *error (optional) on failure.
std::optional<Value> Read(HKEY key, std::u16string_view name, LONG* error = nullptr);
LONG Write(HKEY key, std::u16string_view name, DWORD type, const void* data, size_t size);

// Reads the values `names` of an open key (nullopt for one that is missing),
// lets `change` edit them and writes back every one it leaves set, all in one
// write transaction: no other process writes in between, so a change merged
// into what is there loses nobody's write. `change` returning false writes
// nothing.
LONG Update(HKEY key, const std::vector<std::u16string>& names,
            const std::function<bool(std::vector<std::optional<Value>>& values)>& change);

// A value by key path, in one call. Reads do not create the key, writes do.
// ReadDword takes any value of exactly 4 bytes (little-endian); ReadString any
// value, as UTF-16 up to its first zero (an odd last byte is dropped);
// WriteString stores REG_SZ with its terminating zero.
std::optional<Value> ReadValue(HKEY root, std::u16string_view path, std::u16string_view name, LONG* error = nullptr);
LONG WriteValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type, const void* data,
                size_t size);
std::optional<DWORD> ReadDword(HKEY root, std::u16string_view path, std::u16string_view name);
LONG WriteDword(HKEY root, std::u16string_view path, std::u16string_view name, DWORD value);
std::optional<std::u16string> ReadString(HKEY root, std::u16string_view path, std::u16string_view name);
LONG WriteString(HKEY root, std::u16string_view path, std::u16string_view name, std::u16string_view text);

// Names of the subkeys or values of an open key, in enumeration order.
std::vector<std::u16string> SubkeyNames(HKEY key);
std::vector<std::u16string> ValueNames(HKEY key);

// The registry file of the current device root.
std::filesystem::path DatabasePath();

// How long a call waits for another process's write before it fails with
// ERROR_CANTWRITE or ERROR_CANTREAD (default 10 seconds).
void SetBusyTimeout(std::chrono::milliseconds timeout);

// Closes this process's connection; the next call reopens it and open keys
// stay usable. Tests call it before fork(), since a connection must not be
// carried into a child.
void CloseForTesting();

// Test support: while a hook is set, every RegSetValueExW on a valid key first
// hands it the value's name; a non-zero answer fails that call with that
// error code and nothing is written. An empty function removes the hook.
void SetValueWriteHook(std::function<LONG(std::u16string_view valueName)> hook);

}  // namespace registry
