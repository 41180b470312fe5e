// The Vaultra dialog in this process on a throw-away device: the cards and
// lists it offers, backing up and restoring through its buttons, and the
// failures each with its message and the live database untouched.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "pim/companions/vaultra/backup_dlg.h"
#include "pim/companions/vaultra/vaultra_ids.h"
#include "pim/companions/vaultra/volume_copy.h"
#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"
#include "platform/kernel/device.h"
#include "platform/kernel/device_start.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/memory.h"
#include "platform/display/harness.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"
#include "platform/stores/dbapi.h"
#include "platform/user/testhooks.h"
#include "platform/kernel/registry.h"
#include "tools/store-seed/seed.h"

HINSTANCE vaultraResourceModule();

namespace {

namespace fs = std::filesystem;

constexpr char16_t kCard[] = u"Storage Card";

void Seed(const std::string& fixture) {
    std::string error;
    ASSERT_TRUE(seed::ApplyFixture(fixture, &error)) << error;
}

std::string Records(int count, const std::string& database, int from = 1) {
    std::string out;
    for (int i = from; i < from + count; ++i)
        out += "record Database=\"" + database + "\" 1:i4=" + std::to_string(i) + " 2:lpwstr=\"item " +
               std::to_string(i) + "\"\n";
    return out;
}

// The dump's lines of one database, in record order.
std::string DumpOf(const std::string& database) {
    std::string out, line;
    std::istringstream all(seed::Dump());
    while (std::getline(all, line))
        if (line.find("Database=\"" + database + "\"") != std::string::npos) out += line + "\n";
    return out;
}

// Deletes the database `name` of the store or volume `guid`.
bool DeleteDatabase(CEGUID guid, const char16_t* name) {
    CEOID oid = 0;
    HANDLE db = CeOpenDatabaseEx(&guid, &oid, name, 0, 0, nullptr);
    if (db == INVALID_HANDLE_VALUE) return false;
    CloseHandle(db);
    return CeDeleteDatabaseEx(&guid, oid);
}

fs::path VolumeFile(const fs::path& root) { return root / "Storage Card" / "BackupStorage.qvs"; }

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The object store's files as they lie on the disk.
std::string StoreBytes(const fs::path& root) {
    const fs::path store = root / ".system" / "objectstore.sqlite3";
    return FileBytes(store) + "|" + FileBytes(store.string() + "-wal");
}

// A text's units as a record image holds them: a byte each when none is
// above 0xFF, else two.
std::string StoredBytes(std::u16string_view text) {
    const bool narrow = std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF; });
    std::string out;
    for (char16_t c : text) {
        out += char(c & 0xFF);
        if (!narrow) out += char(c >> 8);
    }
    return out;
}

// Flips one bit in the length of the text `text` in a file (the byte before
// its units), as a damaged sector would; the file stays a sound SQLite file.
void DamageTextLength(const fs::path& file, std::u16string_view text) {
    std::string bytes = FileBytes(file);
    const std::string stored = StoredBytes(text);
    const size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(stored, at + 1), std::string::npos);
    bytes[at - 1] = char(bytes[at - 1] ^ 0x08);
    std::ofstream(file, std::ios::binary) << bytes;
}

// Changes one byte of a file, `offset` bytes into the one place where
// `bytes` stand, as a bad sector would: the file stays a sound SQLite file and
// each record a sound record; only a value reads otherwise.
void ChangeByte(const fs::path& file, const std::string& bytes, size_t offset) {
    std::string all = FileBytes(file);
    const size_t at = all.find(bytes);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(all.find(bytes, at + 1), std::string::npos);
    all[at + offset] = char(all[at + offset] ^ 0x20);
    std::ofstream(file, std::ios::binary) << all;
}

// Runs one statement on a store file behind the stores' back.
void RunOnStoreFile(const fs::path& file, const char* sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

class BackupDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(vaultraResourceModule());
        // The tests read the English texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033);
        ASSERT_TRUE(device::AddCard(kCard));
    }
    void TearDown() override {
        if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
        dlg.reset();
    }
    void Open() {
        dlg = std::make_unique<CBackupDlg>();
        ASSERT_TRUE(dlg->Create(IDD_BACKUP));
        dlg->ShowWindow(SW_SHOW);
        t.PumpUntilIdle();
    }
    void Press(int id) {
        dlg->SendMessage(WM_COMMAND, WPARAM(id));
        t.PumpUntilIdle();
    }
    // Ticks the row named `name` of a list; false when it has none.
    static bool Tick(CListCtrl& list, const CString& name) {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 0) == name) return list.SetCheck(i);
        return false;
    }
    void BackUp(const CString& name) {
        ASSERT_TRUE(Tick(dlg->m_backupList, name));
        Press(IDC_BACKUP);
    }
    void Restore(const CString& name, int answer = IDYES) {
        ASSERT_TRUE(Tick(dlg->m_restoreList, name));
        t.Answer("messagebox", answer);
        Press(IDC_RESTORE);
    }
    static std::vector<std::pair<CString, CString>> Rows(const CListCtrl& list) {
        std::vector<std::pair<CString, CString>> rows;
        for (int i = 0; i < list.GetItemCount(); ++i) rows.emplace_back(list.GetItemText(i, 0), list.GetItemText(i, 1));
        return rows;
    }
    std::vector<std::u16string> Messages() { return user::testhooks::CallTexts("messagebox"); }

    device::ScopedTempDevice dev;
    display::TestHarness t;
    std::unique_ptr<CBackupDlg> dlg;
};

TEST_F(BackupDlgTest, WithoutACardBothButtonsAreDisabled) {
    for (const char16_t* folder : {static_cast<const char16_t*>(nullptr), u"NETWORK", u"네트워크"}) {
        SCOPED_TRACE(folder ? Utf16ToUtf8(folder) : "none");
        device::ScopedTempDevice fresh;
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033);
        fs::remove_all(fresh.dir() / "Storage Card");
        if (folder) {
            ASSERT_TRUE(device::AddCard(folder));
        }
        Open();
        EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Storage Drive Not Found"}));
        EXPECT_FALSE(dlg->GetDlgItem(IDC_BACKUP)->IsWindowEnabled());
        EXPECT_FALSE(dlg->GetDlgItem(IDC_RESTORE)->IsWindowEnabled());
        EXPECT_EQ(dlg->m_storage.GetCount(), 0);
        dlg->DestroyWindow();
        user::testhooks::ClearCalls();
    }
}

// A device that the program's start lays out afresh comes with its card.
TEST_F(BackupDlgTest, AFreshDeviceOffersItsCard) {
    std::string option = "--device", dir = (dev.dir() / "fresh").string();
    char program[] = "Vaultra";
    char* argv[] = {program, option.data(), dir.data(), nullptr};
    int argc = 3;
    std::string error;
    ASSERT_TRUE(device::ApplyCommandLine(argc, argv, &error)) << error;
    Open();
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(dlg->m_storage.GetCount(), 1);
    CString card;
    dlg->m_storage.GetLBText(0, card);
    EXPECT_EQ(card, CString(kCard));
    EXPECT_TRUE(dlg->GetDlgItem(IDC_BACKUP)->IsWindowEnabled());
    EXPECT_TRUE(dlg->GetDlgItem(IDC_RESTORE)->IsWindowEnabled());
}

TEST_F(BackupDlgTest, StoreDatabasesAreOfferedWithTheirCountsHiddenOnesNot) {
    Seed(Records(3, "Alpha") + Records(1, "\\hidden"));
    Open();
    const auto rows = Rows(dlg->m_backupList);
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::pair<CString, CString>(u"Alpha", u"3 item(s)")), rows.end());
    for (const auto& [name, items] : rows) EXPECT_NE(name, CString(u"\\hidden"));
    EXPECT_EQ(dlg->m_storage.GetCount(), 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(BackupDlgTest, ABackupReplacesTheCopyAndTheRestoreListIsReversed) {
    Seed(Records(3, "Alpha") + Records(2, "Beta"));
    Open();
    BackUp(u"Alpha");
    EXPECT_EQ(Rows(dlg->m_restoreList), (std::vector<std::pair<CString, CString>>{{u"Alpha", u"3 item(s)"}}));
    Seed(Records(1, "Alpha", 4));
    dlg->FillBackupList();
    BackUp(u"Alpha");
    BackUp(u"Beta");
    EXPECT_EQ(Rows(dlg->m_restoreList),
              (std::vector<std::pair<CString, CString>>{{u"Beta", u"2 item(s)"}, {u"Alpha", u"4 item(s)"}}));
    EXPECT_TRUE(Messages().empty());
}

// A count of four digits shows whole in the Item column of both lists (the
// list view keeps 6 pixels either side of a column's text), and the two
// columns stay within the list, so nothing needs scrolling.
TEST_F(BackupDlgTest, TheItemColumnShowsAFourDigitCountWhole) {
    Seed(Records(1000, "Alpha") + Records(12, "Beta"));
    Open();
    BackUp(u"Alpha");
    for (CListCtrl* list : {&dlg->m_backupList, &dlg->m_restoreList}) {
        ASSERT_EQ(list->GetItemText(0, 1), CString(u"1000 item(s)"));
        const int count = ListView_GetColumnWidth(list->m_hWnd, 1);
        const int text = int(SendMessageW(list->m_hWnd, LVM_GETSTRINGWIDTHW, 0, LPARAM(u"1000 item(s)")));
        EXPECT_GE(count, text + 12);
        CRect client;
        list->GetClientRect(&client);
        EXPECT_LE(ListView_GetColumnWidth(list->m_hWnd, 0) + count, client.Width());
    }
}

TEST_F(BackupDlgTest, AnEmptyDatabaseIsCopiedAsAnEmptyDatabaseOfTheBackupType) {
    CEGUID store{};
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    std::u16string(u"Empty").copy(info.szDbaseName, CEDB_MAXDBASENAMELEN);
    ASSERT_NE(CeCreateDatabaseEx(&store, &info), CEOID(0));
    Open();
    BackUp(u"Empty");
    CEGUID volume{};
    ASSERT_TRUE(CeMountDBVol(&volume, vaultra::BackupPath(kCard).c_str(), OPEN_EXISTING));
    CEOID oid = 0;
    HANDLE db = CeOpenDatabaseEx(&volume, &oid, u"Empty", 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    CloseHandle(db);
    CEOIDINFO held{};
    ASSERT_TRUE(CeOidGetInfoEx(&volume, oid, &held));
    EXPECT_EQ(held.infDatabase.dwDbaseType, vaultra::kBackupType);
    EXPECT_EQ(held.infDatabase.wNumRecords, 0u);
    EXPECT_EQ(held.infDatabase.wNumSortOrder, 0);
    CeUnmountDBVol(&volume);
}

TEST_F(BackupDlgTest, EveryPropertyTypeComesBackAsItWas) {
    Seed(
        "record Database=Kinds 1:i2=-5 2:ui2=65000 3:i4=-70000 4:ui4=4000000000 5:bool=1 6:r8=2.5 "
        "7:filetime=133000000000000000 8:lpwstr=\"Текст\" 9:blob=00ff10\n" +
        Records(2, "Kinds"));
    const std::string before = DumpOf("Kinds");
    Open();
    BackUp(u"Kinds");
    Seed(Records(5, "Kinds", 10));
    ASSERT_NE(DumpOf("Kinds"), before);
    Restore(u"Kinds");
    EXPECT_EQ(DumpOf("Kinds"), before);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Restore Selected Files?"}));
}

TEST_F(BackupDlgTest, ARestoreAnsweredNoChangesNothing) {
    Seed(Records(2, "Alpha"));
    Open();
    BackUp(u"Alpha");
    Seed(Records(1, "Alpha", 3));
    const std::string live = DumpOf("Alpha");
    Restore(u"Alpha", IDNO);
    EXPECT_EQ(DumpOf("Alpha"), live);
}

// The tasks database is listed by a name in the interface's language, in
// both lists; it is backed up and restored under the name the stores keep.
TEST_F(BackupDlgTest, ThePimDatabasesAreListedInTheInterfacesLanguage) {
    Seed("task Subject=\"Отчёт\"\ncontact FirstName=\"Анна\"\n");
    for (const DWORD language : {1033u, 1049u}) {
        SCOPED_TRACE(language);
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language);
        const CString tasks = language == 1033 ? u"Tasks Database" : u"База дел";
        const CString contacts = language == 1033 ? u"Contacts Database" : u"База контактов";
        Open();
        BackUp(tasks);
        BackUp(contacts);
        for (const CListCtrl* list : {&dlg->m_backupList, &dlg->m_restoreList}) {
            std::vector<CString> names;
            for (const auto& [name, items] : Rows(*list)) names.push_back(name);
            EXPECT_NE(std::find(names.begin(), names.end(), tasks), names.end());
            EXPECT_NE(std::find(names.begin(), names.end(), contacts), names.end());
            if (language == 1033) {
                EXPECT_EQ(std::find(names.begin(), names.end(), CString(u"База дел")), names.end());
            }
        }
        auto tasksHeld = [] {
            for (const vaultra::DatabaseEntry& db : vaultra::StoreDatabases())
                if (db.name == u"База дел") return int(db.records);
            return -1;
        };
        const int held = tasksHeld();
        ASSERT_GT(held, 0);
        Seed("task Subject=\"Другое\"\n");
        EXPECT_EQ(tasksHeld(), held + 1);
        Restore(tasks);
        EXPECT_EQ(tasksHeld(), held);
        EXPECT_TRUE(Messages() == std::vector<std::u16string>{language == 1033 ? u"Restore Selected Files?"
                                                                               : u"Восстановить выбранные файлы?"});
        user::testhooks::ClearCalls();
        dlg->DestroyWindow();
    }
}

// After a restore the lists come back unticked, and the Restore button
// keeps the focus: Enter pressed again asks nothing and does nothing.
TEST_F(BackupDlgTest, EnterAfterARestoreAsksNothingAgain) {
    Seed(Records(2, "Alpha"));
    Open();
    BackUp(u"Alpha");
    Restore(u"Alpha");
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Restore Selected Files?"}));
    dlg->GetDlgItem(IDC_RESTORE)->SetFocus();
    t.Key("Enter");
    t.PumpUntilIdle();
    Press(IDC_RESTORE);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Restore Selected Files?"}));
}

// A restore that cannot read its backup, or any record of it, says why and
// leaves the live store as it was, byte for byte. A backup file that is
// there but is no sound volume is also said to be damaged when the list is
// filled again.
TEST_F(BackupDlgTest, ARestoreThatCannotReadItsBackupLeavesTheLiveDatabase) {
    using Texts = std::vector<std::u16string>;
    struct Case {
        const char* what;
        void (*spoil)(const fs::path& root);
        Texts messages;
    } cases[] = {
        {"the file gone",
         [](const fs::path& root) { fs::remove(VolumeFile(root)); },
         {u"Backup File Not Find!", u"Alpha Backup Fail"}},
        {"the file not a volume",
         [](const fs::path& root) { std::ofstream(VolumeFile(root)) << "not a volume"; },
         {u"Invalid Backup File!", u"Alpha Backup Fail", u"Backup File Damaged!"}},
        {"the copy gone",
         [](const fs::path& root) {
             CEGUID volume{};
             ASSERT_TRUE(CeMountDBVol(&volume, vaultra::BackupPath(kCard).c_str(), OPEN_EXISTING));
             ASSERT_TRUE(DeleteDatabase(volume, u"Alpha"));
             CeUnmountDBVol(&volume);
         },
         {u"DB Open Fail!", u"Alpha Backup Fail"}},
        {"the 5th of 7 records damaged",
         [](const fs::path& root) { DamageTextLength(VolumeFile(root), u"item 5"); },
         {u"Backup File Damaged!", u"Alpha Backup Fail"}},
        {"the first record damaged",
         [](const fs::path& root) { DamageTextLength(VolumeFile(root), u"item 1"); },
         {u"Backup File Damaged!", u"Alpha Backup Fail"}},
        {"one byte inside a text changed",
         [](const fs::path& root) { ChangeByte(VolumeFile(root), StoredBytes(u"item 6"), 0); },
         {u"Backup File Damaged!", u"Alpha Backup Fail"}},
        {"one byte of a number changed",  // property 1, a 32-bit integer, of the third record
         [](const fs::path& root) { ChangeByte(VolumeFile(root), std::string("\3\0\1\0\3\0\0\0", 8), 4); },
         {u"Backup File Damaged!", u"Alpha Backup Fail"}},
        {"one byte of the seal changed",  // the first byte of the copy's digest, after its id and length
         [](const fs::path& root) { ChangeByte(VolumeFile(root), std::string("\x41\0\2\0\x20", 5), 5); },
         {u"Backup File Damaged!", u"Alpha Backup Fail"}},
        {"the file truncated",
         [](const fs::path& root) { fs::resize_file(VolumeFile(root), fs::file_size(VolumeFile(root)) / 2); },
         {u"Invalid Backup File!", u"Alpha Backup Fail", u"Backup File Damaged!"}},
        {"the file's header damaged",
         [](const fs::path& root) {
             std::fstream(VolumeFile(root), std::ios::in | std::ios::out | std::ios::binary)
                 .write("\xFF\xFF\xFF\xFF", 4);
         },
         {u"Invalid Backup File!", u"Alpha Backup Fail", u"Backup File Damaged!"}},
    };
    Seed(Records(7, "Alpha"));
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(VolumeFile(dev.dir()));
        dlg->FillBackupList();
        BackUp(u"Alpha");
        ASSERT_FALSE(fs::exists(VolumeFile(dev.dir()).string() + "-wal"));  // all of it in the file
        Seed(Records(1, "Alpha", 8));
        dlg->FillRestoreList(vaultra::BackupPath(kCard).c_str());
        ASSERT_TRUE(Tick(dlg->m_restoreList, u"Alpha"));
        c.spoil(dev.dir());
        const std::string live = DumpOf("Alpha");
        const std::string bytes = StoreBytes(dev.dir());
        user::testhooks::ClearCalls();
        t.Answer("messagebox", IDYES);
        Press(IDC_RESTORE);
        EXPECT_TRUE(StoreBytes(dev.dir()) == bytes) << "the object store's files changed";
        EXPECT_EQ(DumpOf("Alpha"), live);
        Texts expected{u"Restore Selected Files?"};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(Messages(), expected);
        user::testhooks::ClearCalls();
    }
}

// A backup written before copies were sealed (a volume without the seal)
// restores as it reads. The next backup into it seals its older copies as
// they read then, so a byte changed in them afterwards is refused.
TEST_F(BackupDlgTest, ABackupFromBeforeSealsRestoresAndIsSealedByTheNextBackup) {
    Seed(Records(3, "Alpha") + Records(2, "Beta", 10));
    const std::string alpha = DumpOf("Alpha");
    Open();
    BackUp(u"Alpha");
    CEGUID volume{};
    ASSERT_TRUE(CeMountDBVol(&volume, vaultra::BackupPath(kCard).c_str(), OPEN_EXISTING));
    ASSERT_TRUE(DeleteDatabase(volume, u"\\Vaultra seal"));
    CeUnmountDBVol(&volume);
    Seed(Records(1, "Alpha", 4));
    dlg->FillRestoreList(vaultra::BackupPath(kCard).c_str());
    Restore(u"Alpha");
    EXPECT_EQ(DumpOf("Alpha"), alpha);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Restore Selected Files?"}));

    BackUp(u"Beta");
    EXPECT_EQ(Rows(dlg->m_restoreList),
              (std::vector<std::pair<CString, CString>>{{u"Beta", u"2 item(s)"}, {u"Alpha", u"3 item(s)"}}));
    ChangeByte(VolumeFile(dev.dir()), StoredBytes(u"item 2"), 0);  // in Alpha's copy
    user::testhooks::ClearCalls();
    Restore(u"Alpha");
    EXPECT_EQ(Messages(),
              (std::vector<std::u16string>{u"Restore Selected Files?", u"Backup File Damaged!", u"Alpha Backup Fail"}));
    EXPECT_EQ(DumpOf("Alpha"), alpha);
}

// A backup file that is there but is no sound volume is said to be
// damaged when the dialog opens, not shown as an empty backup.
TEST_F(BackupDlgTest, ADamagedBackupFileIsSaidWhenTheDialogOpens) {
    Seed(Records(2, "Alpha"));
    std::ofstream(VolumeFile(dev.dir())) << "not a volume";
    Open();
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Backup File Damaged!"}));
    EXPECT_EQ(dlg->m_restoreList.GetItemCount(), 0);
}

// A live record that cannot be read fails the backup, said once, instead of
// a copy cut short; the previous copy stays.
TEST_F(BackupDlgTest, ABackupThatCannotReadALiveRecordFailsAndKeepsThePreviousCopy) {
    struct Case {
        const char* what;
        void (*spoil)(const fs::path& root);
    } cases[] = {
        {"the second record damaged",
         [](const fs::path& root) {
             RunOnStoreFile(root / ".system" / "objectstore.sqlite3",
                            "UPDATE recs SET props = substr(props, 1, length(props) - 1)"
                            " WHERE oid = (SELECT oid FROM recs ORDER BY oid LIMIT 1 OFFSET 1)");
         }},
        // Opening places the handle (1), the copy seeks to the first record
        // (2) and steps after each read: the step after the second fails.
        {"the walk past the second record failing", [](const fs::path&) { fault::Arm("seek", 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device::ScopedTempDevice fresh;
        ASSERT_TRUE(device::AddCard(kCard));
        Seed(Records(2, "Alpha"));
        Open();
        BackUp(u"Alpha");
        Seed(Records(1, "Alpha", 3));
        dlg->FillBackupList();
        ASSERT_TRUE(Tick(dlg->m_backupList, u"Alpha"));
        c.spoil(fresh.dir());
        user::testhooks::ClearCalls();
        Press(IDC_BACKUP);
        fault::Clear();
        EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Read Record fail", u"Alpha Backup Fail"}));
        EXPECT_EQ(Rows(dlg->m_restoreList), (std::vector<std::pair<CString, CString>>{{u"Alpha", u"2 item(s)"}}));
        dlg->DestroyWindow();
        user::testhooks::ClearCalls();
    }
}

TEST_F(BackupDlgTest, ABackupWhoseSourceIsGoneFailsAndKeepsThePreviousCopy) {
    Seed(Records(2, "Alpha"));
    Open();
    BackUp(u"Alpha");
    ASSERT_TRUE(Tick(dlg->m_backupList, u"Alpha"));
    // Gone between the listing and the button.
    ASSERT_TRUE(DeleteDatabase(CEGUID{}, u"Alpha"));
    user::testhooks::ClearCalls();
    Press(IDC_BACKUP);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"scr handle open fail", u"Alpha Backup Fail"}));
    EXPECT_EQ(Rows(dlg->m_restoreList), (std::vector<std::pair<CString, CString>>{{u"Alpha", u"2 item(s)"}}));
}

// After a hard reset the store lacks the database: the restore makes it as
// its copy describes it and fills it; a store that cannot make it says so
// and is left without it.
TEST_F(BackupDlgTest, RestoringADatabaseTheStoreNoLongerHasMakesIt) {
    Seed(Records(2, "Alpha"));
    const std::string before = DumpOf("Alpha");
    Open();
    BackUp(u"Alpha");
    ASSERT_TRUE(DeleteDatabase(CEGUID{}, u"Alpha"));
    user::testhooks::ClearCalls();
    fault::Arm("db-create");
    Restore(u"Alpha");
    fault::Clear();
    EXPECT_EQ(Messages(),
              (std::vector<std::u16string>{u"Restore Selected Files?", u"DB Create Fail!", u"Alpha Backup Fail"}));
    EXPECT_EQ(DumpOf("Alpha"), "");
    user::testhooks::ClearCalls();
    Restore(u"Alpha");
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Restore Selected Files?"}));
    EXPECT_EQ(DumpOf("Alpha"), before);
    const auto rows = Rows(dlg->m_backupList);
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::pair<CString, CString>(u"Alpha", u"2 item(s)")), rows.end());
}

// A record write that fails ends that database's copy: said once, then the
// database is reported by name; a restore that fails so leaves the live
// database as it was.
TEST_F(BackupDlgTest, AFailedRecordWriteEndsTheCopyAndIsSaidOnce) {
    Seed(Records(3, "Alpha"));
    Open();
    // A backup: the third write of the store is the copy's second record
    // (the first makes the database).
    ASSERT_TRUE(Tick(dlg->m_backupList, u"Alpha"));
    fault::Arm("write", 3);
    Press(IDC_BACKUP);
    fault::Clear();
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Write Record fail", u"Alpha Backup Fail"}));
    // A restore from a whole copy: four deletes and the first record, then
    // the second record's write fails.
    BackUp(u"Alpha");
    Seed(Records(1, "Alpha", 4));
    const std::string live = DumpOf("Alpha");
    dlg->FillRestoreList(vaultra::BackupPath(kCard).c_str());
    ASSERT_TRUE(Tick(dlg->m_restoreList, u"Alpha"));
    user::testhooks::ClearCalls();
    t.Answer("messagebox", IDYES);
    fault::Arm("write", 6);
    Press(IDC_RESTORE);
    fault::Clear();
    EXPECT_EQ(Messages(),
              (std::vector<std::u16string>{u"Restore Selected Files?", u"Write Record fail", u"Alpha Backup Fail"}));
    EXPECT_EQ(DumpOf("Alpha"), live);
}

}  // namespace

namespace {

// The uids of the PIM databases' records, in record order.
std::vector<std::u16string> PimUids() {
    constexpr CEPROPID kUidProp = (CEPROPID(5) << 16) | CEVT_LPWSTR;  // the object model's uid field
    std::vector<std::u16string> out;
    for (const char16_t* name : {u"База дел", u"Contacts Database", u"Appointments Database"}) {
        CEGUID store{};
        CEOID oid = 0;
        HANDLE db = CeOpenDatabaseEx(&store, &oid, name, 0, 0, nullptr);
        if (db == INVALID_HANDLE_VALUE) continue;
        for (CEOID rec = CeSeekDatabase(db, CEDB_SEEK_BEGINNING, 0, nullptr); rec;
             rec = CeSeekDatabase(db, CEDB_SEEK_CURRENT, 1, nullptr)) {
            CEPROPID want = kUidProp;
            LPBYTE buffer = nullptr;
            DWORD size = 0;
            WORD count = 1;
            std::u16string uid;
            if (CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, &want, &buffer, &size, nullptr) && count == 1) {
                const auto* v = reinterpret_cast<const CEPROPVAL*>(buffer);
                if (!(v->wFlags & CEDB_PROPNOTFOUND) && v->val.lpwstr) uid = v->val.lpwstr;
            }
            LocalFree(buffer);
            out.push_back(uid);
        }
        CloseHandle(db);
    }
    return out;
}

// Items keep their uids through a backup and a restore over a store whose
// items were deleted and made again (new uids): the restored ones are the old.
TEST_F(BackupDlgTest, ItemsComeBackWithTheirUids) {
    Seed(
        "task Subject=\"Отчёт\"\ntask Subject=\"Второе\"\ncontact FirstName=\"Анна\"\n"
        "appointment Subject=\"Встреча\"\n");
    const std::vector<std::u16string> before = PimUids();
    ASSERT_EQ(before.size(), 4u);
    for (const std::u16string& uid : before) EXPECT_EQ(uid.size(), 36u);
    for (const char16_t* name : {u"База дел", u"Contacts Database", u"Appointments Database"})
        ASSERT_TRUE(vaultra::BackupDatabase(name, vaultra::BackupPath(kCard), name));
    for (const char16_t* name : {u"База дел", u"Contacts Database", u"Appointments Database"})
        ASSERT_TRUE(DeleteDatabase(CEGUID{}, name));
    Seed("task Subject=\"Отчёт\"\n");
    EXPECT_NE(PimUids()[0], before[0]);
    for (const char16_t* name : {u"База дел", u"Contacts Database", u"Appointments Database"})
        ASSERT_TRUE(vaultra::RestoreDatabase(name, vaultra::BackupPath(kCard), name));
    EXPECT_EQ(PimUids(), before);
}

}  // namespace
