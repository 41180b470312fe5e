/*
 * Tests the store watch helpers on a temporary device. They cover opening a database by its name,
 * telling an absent database from one that exists but cannot be opened, and how StoreChanges turns
 * notifications into kept changes or a request to read everything again.
 */
#include "pim/common/store_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/fault.h"
#include "platform/kernel/testing.h"

namespace {

// Two databases are created, so the name lookup has to pick the right one out of several.
TEST(StoreWatch, OpensTheDatabaseByNameAndTellsAbsentFromUnopenable) {
    device::ScopedTempDevice dev;
    fault::Clear();
    CEGUID store{};
    CREATE_SYSTEMGUID(&store);
    for (const char16_t* name : {u"Other", u"Watched"}) {
        CEDBASEINFO info{};
        info.dwFlags = CEDB_VALIDCREATE;
        std::u16string(name).copy(info.szDbaseName, CEDB_MAXDBASENAMELEN);
        ASSERT_NE(CeCreateDatabaseEx(&store, &info), 0u);
    }
    struct Case {
        const char16_t* name;
        const char* fault;
        bool opened, found;
    } cases[] = {
        {u"Watched", nullptr, true, true},
        {u"Missing", nullptr, false, false},
        {u"Watched", "db-open", false, true},
    };
    for (const Case& c : cases) {
        if (c.fault) fault::Arm(c.fault);
        // found starts opposite to the expected value, so the test proves OpenWatchedDatabase
        // writes it in every case, failures included.
        bool found = !c.found;
        HANDLE db = pim::OpenWatchedDatabase(c.name, nullptr, &found);
        fault::Clear();
        // The db-open fault gives an invalid handle while found stays true: the name exists but
        // the opening failed.
        EXPECT_EQ(db != INVALID_HANDLE_VALUE, c.opened) << c.fault;
        EXPECT_EQ(found, c.found) << c.fault;
        if (db != INVALID_HANDLE_VALUE) CloseHandle(db);
    }
}

// A change whose oid is its database's own stands for many records at once
// (a large batch): the program reads everything again, whatever came before.
TEST(StoreChanges, TheDatabasesOwnChangeAsksForEverything) {
    constexpr CEOID kDb = 7;
    struct Case {
        std::vector<std::pair<UINT, CEOID>> notes;
        bool everything;
        size_t kept;
    } cases[] = {
        {{{DB_CEOID_CREATED, 11}, {DB_CEOID_CHANGED, 12}}, false, 2},
        {{{DB_CEOID_CREATED, 11}, {DB_CEOID_CHANGED, kDb}}, true, 0},
        {{{DB_CEOID_CHANGED, kDb}, {DB_CEOID_CREATED, 11}}, true, 0},
        {{{DB_CEOID_RECORD_DELETED, 11}, {DB_CEOID_DATABASE_DELETED, kDb}}, true, 0},
    };
    for (const Case& c : cases) {
        pim::StoreChanges changes;
        for (const auto& [type, oid] : c.notes) {
            CENOTIFICATION note{};
            note.uType = type;
            note.oid = oid;
            note.oidParent = kDb;
            changes.Note(nullptr, &note);  // not the store's: kept, not freed
        }
        // Set opposite to the expectation so the test proves Take writes it.
        bool everything = !c.everything;
        const std::vector<pim::StoreChange> kept = changes.Take(&everything);
        EXPECT_EQ(everything, c.everything) << c.notes.size();
        // The kept list is checked only when no full reread is asked for. The fourth case shows
        // that any note whose oid is the database's own asks for everything, whatever its type,
        // here a database deletion.
        if (!everything) {
            EXPECT_EQ(kept.size(), c.kept);
        }
    }
}

}  // namespace
