// Following what other programs do to a store database: the handle whose
// notifications tell the program's window of other handles' changes, and
// the changes gathered from them until the program is free to look (not
// while it writes to the store itself, nor under a box).
//
// What a change means to what a program shows is the program's to say. A
// change it already shows, its own write coming back, it passes over; the
// changes of one notification's batch are looked at together, so a restore
// of thousands of records reads the store once.
#pragma once
#include <string_view>
#include <vector>

#include "platform/stores/dbapi.h"

namespace pim {

// Finds the object-store database called `name` and opens it with `request`.
// INVALID_HANDLE_VALUE when it is not there (*found false) or cannot be
// opened (*found true).
HANDLE OpenWatchedDatabase(std::u16string_view name, CENOTIFYREQUEST* request, bool* found);

struct StoreChange {
    UINT type = 0;  // DB_CEOID_CREATED, DB_CEOID_CHANGED, DB_CEOID_RECORD_DELETED
    CEOID oid = 0;
};

class StoreChanges {
public:
    // More changes than this at once are not looked at one by one: the
    // program reads everything again.
    static constexpr size_t kMaxKept = 64;

    // Keeps the notification's change and frees the notification. True when
    // it is the first change since the program last looked: the program then
    // reminds itself to look once it is free.
    bool Note(CENOTIFYREQUEST* request, CENOTIFICATION* note);
    bool Pending() const { return pending_; }
    // The changes gathered since the last look; *everything when there were
    // too many to keep, the store told of many at once, or the database
    // itself went.
    std::vector<StoreChange> Take(bool* everything);
    // The program read everything itself: what was gathered is known.
    void Clear();

private:
    std::vector<StoreChange> kept_;
    bool everything_ = false;
    bool pending_ = false;
};

}  // namespace pim
