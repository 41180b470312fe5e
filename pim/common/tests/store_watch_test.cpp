#include "pim/common/store_watch.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/fault.h"
#include "platform/kernel/testing.h"

namespace {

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
        bool found = !c.found;
        HANDLE db = pim::OpenWatchedDatabase(c.name, nullptr, &found);
        fault::Clear();
        EXPECT_EQ(db != INVALID_HANDLE_VALUE, c.opened) << c.fault;
        EXPECT_EQ(found, c.found) << c.fault;
        if (db != INVALID_HANDLE_VALUE) CloseHandle(db);
    }
}

}  // namespace
