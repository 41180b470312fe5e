/*
 * Tests registry backups end to end: RegCopyFile writes the whole registry image to a device file,
 * RegRestoreFile checks a backup and stages it, and device::SoftReset applies the staging, so the
 * live registry changes only at the reset. Raw builds backup bytes record by record in the layout
 * DecodeBackup reads, sealed by a 64-byte digest, to produce files the encoder never would.
 * Snapshot reads the full image so states can be compared whole. Each refusal or failure case
 * checks that the earlier backup file, staging and registry are left exactly as they were.
 */
#include "platform/kernel/registry_backup.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/reset.h"
#include "platform/kernel/testing.h"

namespace {

using Bytes = std::vector<BYTE>;

// A file that cannot be opened yields an empty string, since the stream iterator starts at its
// end.
std::string FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file and writes the bytes as they are, without a seal.
void PutFile(const std::filesystem::path& p, const Bytes& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Uses EXPECT rather than ASSERT so it can return a value; on a failed read the test goes on with
// whatever keys were read.
std::vector<registry::ImageKey> Snapshot() {
    std::vector<registry::ImageKey> keys;
    EXPECT_EQ(registry::ReadImage(&keys), ERROR_SUCCESS);
    return keys;
}

// A backup built field by field, for records the encoder would never write.
struct RawValue {
    std::u16string name;
    // Raw type number, so types the registry does not name can be written.
    uint32_t type;
    Bytes data;
};
struct RawKey {
    // Index of the parent within the key list, 0xFFFFFFFF for a root; the decoder requires each
    // parent to come earlier.
    uint32_t parent;
    std::u16string name;
    std::vector<RawValue> values;
};

// Appends in little-endian order, the order the decoder reads.
void PutU16(Bytes& b, uint16_t v) {
    b.resize(b.size() + 2);
    le::WriteU16(&b[b.size() - 2], v);
}
void PutU32(Bytes& b, uint32_t v) {
    b.resize(b.size() + 4);
    le::WriteU32(&b[b.size() - 4], v);
}
// A name is a 16-bit count of UTF-16 units followed by the units themselves.
void PutName(Bytes& b, std::u16string_view s) {
    PutU16(b, uint16_t(s.size()));
    for (char16_t c : s) PutU16(b, c);
}

// Appends libsodium's unkeyed 64-byte generic hash of every byte before it; a change anywhere, the
// digest included, no longer matches.
void Seal(Bytes& b) {
    BYTE digest[64];
    crypto_generichash(digest, 64, b.data(), b.size(), nullptr, 0);
    b.insert(b.end(), digest, digest + 64);
}

// The three roots at indexes 0, 1 and 2 in this order; the "roots out of order" and "too few keys"
// cases show the decoder insists on both.
std::vector<RawKey> Roots() {
    return {{0xFFFFFFFF, u"HKEY_CLASSES_ROOT", {}},
            {0xFFFFFFFF, u"HKEY_CURRENT_USER", {}},
            {0xFFFFFFFF, u"HKEY_LOCAL_MACHINE", {}}};
}

// Layout: eight-byte tag, version at offset 8, key count at offset 12, then per key its parent,
// name and value count, each value as name, type, length and data, and the seal last.
Bytes Raw(const std::vector<RawKey>& keys, uint32_t version = 1) {
    Bytes b = {'H', 'H', 'R', 'E', 'G', 'B', 'A', 'K'};
    PutU32(b, version);
    PutU32(b, uint32_t(keys.size()));
    for (const auto& k : keys) {
        PutU32(b, k.parent);
        PutName(b, k.name);
        PutU32(b, uint32_t(k.values.size()));
        for (const auto& v : k.values) {
            PutName(b, v.name);
            PutU32(b, v.type);
            PutU32(b, uint32_t(v.data.size()));
            b.insert(b.end(), v.data.begin(), v.data.end());
        }
    }
    Seal(b);
    return b;
}

class RegistryBackup : public ::testing::Test {
protected:
    // Clears any write hook so a failing one cannot reach the next test's file writes.
    void TearDown() override {
        files::SetWriteHook(nullptr);
        registry::CloseForTesting();
    }
    // Host file behind the device path \Flash Disk\<name>, for reading or planting backup files
    // directly.
    std::filesystem::path Host(const char* name) { return dev_.dir() / "Flash Disk" / name; }
    // A registry with every type, empty and 1 MB values and Cyrillic names in all three roots.
    void Fill() {
        // Three of these bytes go to each typed value below, so even REG_DWORD gets 3 bytes; the
        // backup must keep data whatever the type claims.
        const BYTE dword[4] = {1, 2, 3, 4};
        // 1 MiB filled with i*7 truncated to a byte, so a shifted or dropped block would not
        // compare equal.
        Bytes big(1u << 20);
        for (size_t i = 0; i < big.size(); ++i) big[i] = BYTE(i * 7);
        ASSERT_EQ(registry::WriteString(HKEY_CLASSES_ROOT, u".lu", u"", u"Lumo.Workbook"), ERROR_SUCCESS);
        ASSERT_EQ(registry::WriteString(HKEY_CURRENT_USER, u"ControlPanel\\Владелец", u"Имя", u"Анна"), ERROR_SUCCESS);
        ASSERT_EQ(registry::WriteValue(HKEY_CURRENT_USER, u"ControlPanel", u"Contrast", REG_DWORD, dword, 4),
                  ERROR_SUCCESS);
        // Values named a through i, one per type, ending with a type number the registry does not
        // name.
        char16_t name = u'a';
        for (DWORD type : {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_DWORD_BIG_ENDIAN, REG_LINK,
                           REG_MULTI_SZ, DWORD(0x12345678)})
            ASSERT_EQ(
                registry::WriteValue(HKEY_LOCAL_MACHINE, u"Software\\Types", std::u16string(1, name++), type, dword, 3),
                ERROR_SUCCESS);
        ASSERT_EQ(registry::WriteValue(HKEY_LOCAL_MACHINE, u"Software\\Types", u"empty", REG_BINARY, nullptr, 0),
                  ERROR_SUCCESS);
        ASSERT_EQ(registry::WriteValue(HKEY_LOCAL_MACHINE, u"Software\\Big", u"", REG_BINARY, big.data(), big.size()),
                  ERROR_SUCCESS);
        // A value set directly on the HKLM root, with no subkey path.
        ASSERT_EQ(registry::Write(HKEY_LOCAL_MACHINE, u"AtRoot", REG_DWORD, dword, 4), ERROR_SUCCESS);
    }
    device::ScopedTempDevice dev_;
};

TEST_F(RegistryBackup, RestoreChangesNothingUntilTheResetThenReadsBackEqual) {
    Fill();
    const auto saved = Snapshot();
    ASSERT_TRUE(RegCopyFile(u"\\Flash Disk\\venreg.reg"));
    // A second save over the same file must succeed and leave no .tmp file behind.
    ASSERT_TRUE(RegCopyFile(u"\\Flash Disk\\venreg.reg"));  // overwrites
    EXPECT_FALSE(std::filesystem::exists(Host("venreg.reg.tmp")));

    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"ControlPanel"), ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"Later", u"x", 1), ERROR_SUCCESS);
    const auto changed = Snapshot();

    // Only stages the backup; the check after it shows the registry still holds the changed state.
    ASSERT_TRUE(RegRestoreFile(u"\\Flash Disk\\venreg.reg"));
    EXPECT_TRUE(registry::RestoreStaged());
    EXPECT_EQ(Snapshot(), changed);  // not before the reset

    // Handle taken before the reset, used at the end to show that a key replaced by the restore no
    // longer yields its values.
    registry::Key open;
    ASSERT_EQ(open.Open(HKEY_CURRENT_USER, u"Later"), ERROR_SUCCESS);
    device::SoftResetReport report;
    // The reset applies the staging, reports it restored, and consumes it, so RestoreStaged turns
    // false.
    ASSERT_EQ(device::SoftReset({}, &report), ERROR_SUCCESS);
    EXPECT_TRUE(report.restored);
    EXPECT_FALSE(registry::RestoreStaged());
    EXPECT_EQ(Snapshot(), saved);
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, u"ControlPanel\\Владелец", u"Имя"), u"Анна");
    EXPECT_FALSE(registry::ReadDword(HKEY_CURRENT_USER, u"Later", u"x"));
    EXPECT_EQ(registry::Read(open.get(), u"x").has_value(), false);  // a handle on a replaced key
}

TEST_F(RegistryBackup, AResetWithNothingStagedChangesNothing) {
    Fill();
    const auto before = Snapshot();
    device::SoftResetReport report;
    ASSERT_EQ(device::SoftReset({}, &report), ERROR_SUCCESS);
    EXPECT_FALSE(report.restored);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(RegistryBackup, ASaveFailingMidwayKeepsTheOldBackup) {
    Fill();
    ASSERT_TRUE(RegCopyFile(u"\\Flash Disk\\venreg.reg"));
    const std::string old = FileBytes(Host("venreg.reg"));
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"Later", u"x", 1), ERROR_SUCCESS);
    int writes = 0;
    // The hook runs per file write and returns an error to inject or 0 to let it proceed; here the
    // second write fails, midway through the save.
    files::SetWriteHook([&](HANDLE, DWORD) -> DWORD { return ++writes == 2 ? ERROR_DISK_FULL : 0; });
    EXPECT_FALSE(RegCopyFile(u"\\Flash Disk\\venreg.reg"));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    files::SetWriteHook(nullptr);
    // The old backup must survive byte for byte and the temporary file be removed.
    EXPECT_EQ(FileBytes(Host("venreg.reg")), old);
    EXPECT_FALSE(std::filesystem::exists(Host("venreg.reg.tmp")));
}

TEST_F(RegistryBackup, SaveAndRestoreFailWithTheFilesError) {
    EXPECT_FALSE(RegCopyFile(u"\\No Such Folder\\venreg.reg"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(RegRestoreFile(u"\\Flash Disk\\none.reg"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A path climbing above the device root is refused and stages nothing.
    EXPECT_FALSE(RegRestoreFile(u"\\..\\..\\etc\\passwd"));
    EXPECT_FALSE(registry::RestoreStaged());
}

// Every position of a valid backup is altered three ways: its low bit flipped, the byte removed, a
// zero byte inserted.
TEST_F(RegistryBackup, EveryChangedCutOrAddedByteIsRefused) {
    ASSERT_EQ(registry::WriteString(HKEY_CURRENT_USER, u"A\\B", u"v", u"text"), ERROR_SUCCESS);
    Bytes good;
    ASSERT_EQ(registry::EncodeBackup(Snapshot(), &good), ERROR_SUCCESS);
    std::vector<registry::ImageKey> keys;
    ASSERT_EQ(registry::DecodeBackup(good, &keys), ERROR_SUCCESS);
    for (size_t i = 0; i < good.size(); ++i) {
        Bytes b = good;
        b[i] ^= 0x01;
        ASSERT_EQ(registry::DecodeBackup(b, &keys), ERROR_BADDB) << "changed byte " << i;
        b = good;
        b.erase(b.begin() + std::ptrdiff_t(i));
        ASSERT_EQ(registry::DecodeBackup(b, &keys), ERROR_BADDB) << "cut byte " << i;
        b = good;
        b.insert(b.begin() + std::ptrdiff_t(i), 0);
        ASSERT_EQ(registry::DecodeBackup(b, &keys), ERROR_BADDB) << "added byte " << i;
        // keys held the good decode's result before the loop, so this shows a refused decode also
        // clears its output.
        EXPECT_TRUE(keys.empty());
    }
}

// Stages a sound backup first, then checks after each bad file that the staged copy is
// byte-identical.
TEST_F(RegistryBackup, UnsoundBackupsAreRefusedAndNothingIsStaged) {
    // An earlier staging must survive every refusal.
    ASSERT_TRUE(RegCopyFile(u"\\Flash Disk\\venreg.reg"));
    ASSERT_TRUE(RegRestoreFile(u"\\Flash Disk\\venreg.reg"));
    const std::string staged = FileBytes(registry::StagedRestorePath());

    // Extra keys follow the three roots, so the first extra key has index 3.
    auto withKeys = [](std::vector<RawKey> extra) {
        std::vector<RawKey> keys = Roots();
        keys.insert(keys.end(), extra.begin(), extra.end());
        return keys;
    };
    std::vector<RawKey> swappedRoots = Roots();
    std::swap(swappedRoots[0], swappedRoots[1]);
    // The seal is cut off, leaving a file otherwise well formed.
    Bytes unsealed = Raw(Roots());
    unsealed.resize(unsealed.size() - 64);
    // One key with one 8-byte binary value, so that value's data ends the records; after dropping
    // the digest, its length field sits 12 bytes before the end.
    Bytes lengthPastEnd = Raw(withKeys({{1, u"K", {{u"v", REG_BINARY, Bytes(8, 1)}}}}));
    lengthPastEnd.resize(lengthPastEnd.size() - 64);
    // Claims 9 bytes where 8 remain, then reseals so the length is the only fault.
    le::WriteU32(&lengthPastEnd[lengthPastEnd.size() - 8 - 4], 9);
    Seal(lengthPastEnd);
    // "Key before its parent" names index 4 from index 3; "key its own parent" names index 3 from
    // index 3.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"another version", Raw(Roots(), 2)},
        {"no digest", unsealed},
        {"key before its parent", Raw(withKeys({{4, u"Child", {}}, {1, u"Parent", {}}}))},
        {"key its own parent", Raw(withKeys({{3, u"Self", {}}}))},
        {"a fourth root", Raw(withKeys({{0xFFFFFFFF, u"HKEY_USERS", {}}}))},
        {"roots out of order", Raw(swappedRoots)},
        {"too few keys", Raw({Roots()[0], Roots()[1]})},
        {"empty key name", Raw(withKeys({{1, u"", {}}}))},
        {"separator in a key name", Raw(withKeys({{1, u"a\\b", {}}}))},
        {"siblings differing in case only", Raw(withKeys({{1, u"Software", {}}, {1, u"SOFTWARE", {}}}))},
        {"values differing in case only", Raw(withKeys({{1, u"K", {{u"v", 1, {}}, {u"V", 1, {}}}}}))},
        {"name over the bound", Raw(withKeys({{1, std::u16string(registry::kBackupMaxName + 1, u'n'), {}}}))},
        {"value length past the end", lengthPastEnd},
    };
    for (const auto& c : cases) {
        std::vector<registry::ImageKey> keys;
        EXPECT_EQ(registry::DecodeBackup(c.bytes, &keys), ERROR_BADDB) << c.what;
        // A refused decode must leave no partial keys.
        EXPECT_TRUE(keys.empty()) << c.what;
        PutFile(Host("bad.reg"), c.bytes);
        EXPECT_FALSE(RegRestoreFile(u"\\Flash Disk\\bad.reg")) << c.what;
        // Refused files never replace the earlier staging.
        EXPECT_EQ(FileBytes(registry::StagedRestorePath()), staged) << c.what;
    }
    // A count of keys that the file could never hold is refused before anything is reserved.
    Bytes huge = Raw(Roots());
    // Offset 12 is the key count; 0xFFFFFFF0 keys could not fit in a file of three records, and
    // the resealed digest makes the count the only fault.
    le::WriteU32(&huge[12], 0xFFFFFFF0u);
    huge.resize(huge.size() - 64);
    Seal(huge);
    std::vector<registry::ImageKey> keys;
    EXPECT_EQ(registry::DecodeBackup(huge, &keys), ERROR_BADDB);
    // The same records, soundly made, are accepted.
    EXPECT_EQ(
        registry::DecodeBackup(Raw(withKeys({{1, u"Parent", {}}, {3, u"Child", {{u"", 4, {1, 2, 3, 4}}}}})), &keys),
        ERROR_SUCCESS);
}

TEST_F(RegistryBackup, ABadStagingIsDroppedAtTheResetAndTheRegistryKept) {
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"Kept", u"x", 7), ERROR_SUCCESS);
    const auto before = Snapshot();
    // Plants a staging of another version directly, skipping RegRestoreFile's check.
    PutFile(registry::StagedRestorePath(), Raw(Roots(), 2));
    bool applied = true;
    // The bad staging is refused at apply time, applied stays false, and the staging is dropped so
    // a later reset does not try it again.
    EXPECT_EQ(registry::ApplyStagedRestore(&applied), ERROR_BADDB);
    EXPECT_FALSE(applied);
    EXPECT_FALSE(registry::RestoreStaged());
    EXPECT_EQ(Snapshot(), before);
}

// Backup holds x=7, the live registry x=8; the apply must fail under a lock and succeed once it is
// gone.
TEST_F(RegistryBackup, AFailedApplyKeepsTheRegistryAndTheStaging) {
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"Kept", u"x", 7), ERROR_SUCCESS);
    ASSERT_TRUE(RegCopyFile(u"\\Flash Disk\\venreg.reg"));
    ASSERT_TRUE(RegRestoreFile(u"\\Flash Disk\\venreg.reg"));
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"Kept", u"x", 8), ERROR_SUCCESS);
    const auto before = Snapshot();
    // Another process holds the registry's write lock throughout.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(registry::DatabasePath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the database's write lock in this second connection and holds it until
    // ROLLBACK.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Short wait so the apply gives up quickly instead of waiting out the lock.
    registry::SetBusyTimeout(std::chrono::milliseconds(100));
    // The locked apply reports ERROR_CANTWRITE and changes nothing.
    EXPECT_EQ(registry::ApplyStagedRestore(), ERROR_CANTWRITE);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Back to the value the registry tests' teardown also sets.
    registry::SetBusyTimeout(std::chrono::seconds(10));
    EXPECT_EQ(Snapshot(), before);
    // The staging survives the failed apply, so it can be retried.
    EXPECT_TRUE(registry::RestoreStaged());
    bool applied = false;
    // Now the apply succeeds and the backup's x=7 replaces the live 8.
    EXPECT_EQ(registry::ApplyStagedRestore(&applied), ERROR_SUCCESS);
    EXPECT_TRUE(applied);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, u"Kept", u"x"), 7u);
}

}  // namespace
