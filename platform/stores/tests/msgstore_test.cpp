/*
 * Checks the message store's exported functions in two ways. CountMail resolves them by ordinal
 * from the loaded library and walks the folders the way the today screen counts mail. The second
 * test calls the same functions directly to pin down folder names, record reads, error codes and
 * handle checks. Records come from msgstore::Deliver, and an armed open fault shows that a walk on
 * a failed handle still ends, with a single error.
 */
#include "platform/kernel/module.h"
#include "platform/stores/msgstore.h"
#include "platform/stores/tests/support.h"

namespace {

using namespace stores_test;

class MessageStore : public StoresTest {};

using OpenFn = BOOL (*)(HANDLE*, DWORD);
using CloseFn = BOOL (*)(HANDLE);
using ErrorFn = int (*)(HANDLE, LPWSTR, int, LPDWORD);
using NextFolderFn = int (*)(HANDLE, LONG*, int*, LPWSTR);
using MessageFn = BOOL (*)(HANDLE, MSGRECORD*);
using FreeFn = void (*)(MSGRECORD*);

// The today screen's mail count, step by step as it makes it.
struct MailCount {
    int inbox = 0, outbox = 0, folders = 0, errors = 0;
};

// Each pass asks for the folder after id, then reads the records of remembered, the id that pass
// started from. A folder's records are therefore counted on the pass after the one that reached
// it. The loop ends only when the folder call leaves id negative; any other return counts as an
// error and fetches its text.
MailCount CountMail(HMODULE lib) {
    auto open = ProcAs<OpenFn>(GetProcAddressW(lib, MAKEINTRESOURCEW(3)));
    auto next = ProcAs<NextFolderFn>(GetProcAddressW(lib, MAKEINTRESOURCEW(6)));
    auto first = ProcAs<MessageFn>(GetProcAddressW(lib, MAKEINTRESOURCEW(14)));
    auto more = ProcAs<MessageFn>(GetProcAddressW(lib, MAKEINTRESOURCEW(15)));
    auto release = ProcAs<FreeFn>(GetProcAddressW(lib, MAKEINTRESOURCEW(19)));
    auto error = ProcAs<ErrorFn>(GetProcAddressW(lib, MAKEINTRESOURCEW(2)));
    auto close = ProcAs<CloseFn>(GetProcAddressW(lib, MAKEINTRESOURCEW(20)));
    MailCount c;
    HANDLE store = nullptr;
    open(&store, 1);  // a failed open still walks, on the failed handle
    LONG id = 0;
    do {
        const LONG remembered = id;
        int length = 255;
        WCHAR name[256];
        if (next(store, &id, &length, name) == 1) {
            ++c.folders;
            MSGRECORD r{};
            r.cbSize = sizeof r;
            r.folderId = remembered;
            // A found first record counts as one; each record is released before the next call
            // reuses r.
            if (first(store, &r)) {
                release(&r);
                int n = 1;
                while (more(store, &r)) {
                    ++n;
                    release(&r);
                }
                if (remembered == 254) c.inbox += n;
                if (remembered == 253) c.outbox += n;
            }
        } else {
            WCHAR text[512];
            error(store, text, 512, nullptr);
            ++c.errors;
        }
    } while (id >= 0);
    close(store);
    return c;
}

TEST_F(MessageStore, TheMailWalkCountsInboxAndOutbox) {
    const FILETIME t{1, 2};
    for (int i = 0; i < 3; ++i) ASSERT_NE(msgstore::Deliver(MSGFOLDER_INBOX, u"in", u"a@example.org", t), 0u);
    ASSERT_NE(msgstore::Deliver(MSGFOLDER_OUTBOX, u"out", u"me", t), 0u);
    ASSERT_NE(msgstore::Deliver(MSGFOLDER_SENT, u"sent", u"me", t), 0u);
    ASSERT_NE(msgstore::Deliver(MSGFOLDER_DRAFTS, u"draft", u"me", t), 0u);
    HMODULE lib = LoadLibraryW(u"msgstore.dll");
    ASSERT_NE(lib, nullptr);
    MailCount c = CountMail(lib);
    EXPECT_EQ(c.inbox, 3);
    EXPECT_EQ(c.outbox, 1);
    EXPECT_EQ(c.folders, 5);  // four moves to a folder and the last one to -1
    EXPECT_EQ(c.errors, 0);
    // A store that does not open: the walk still ends.
    fault::Arm("msgstore-open");
    c = CountMail(lib);
    EXPECT_EQ(c.inbox, 0);
    // The folder call on the failed handle sets id to -1, so one error ends the walk.
    EXPECT_EQ(c.errors, 1);
    FreeLibrary(lib);
}

TEST_F(MessageStore, FoldersRecordsAndErrors) {
    HANDLE store = nullptr;
    ASSERT_TRUE(MsgOpenStore(&store, 1));
    LONG id = 0;
    int length = 255;
    WCHAR name[256];
    ASSERT_EQ(MsgNextFolder(store, &id, &length, name), 1);
    EXPECT_EQ(id, MSGFOLDER_INBOX);
    EXPECT_EQ(std::u16string(name), u"Inbox");
    EXPECT_EQ(length, 5);
    id = 77;
    // An id that names no folder fails, and the last error then carries ERROR_INVALID_PARAMETER.
    EXPECT_EQ(MsgNextFolder(store, &id, &length, name), -1);
    WCHAR text[512];
    DWORD code = 0;
    EXPECT_GT(MsgLastError(store, text, 512, &code), 0);
    EXPECT_EQ(code, ERROR_INVALID_PARAMETER);
    id = 0;
    // A handle the store never issued also ends a walk, because the call sets id to -1.
    EXPECT_EQ(MsgNextFolder(reinterpret_cast<HANDLE>(0x1234), &id, &length, name), -1);
    EXPECT_EQ(id, -1);
    MSGRECORD r{};
    r.folderId = MSGFOLDER_INBOX;
    // With nothing delivered the inbox read fails; after one delivery it succeeds, and no second
    // record follows.
    EXPECT_FALSE(MsgFirstMessage(store, &r));
    msgstore::Deliver(MSGFOLDER_INBOX, u"Тема", u"from", FILETIME{5, 6});
    ASSERT_TRUE(MsgFirstMessage(store, &r));
    EXPECT_EQ(std::u16string(r.subject), u"Тема");
    EXPECT_EQ(r.received.dwLowDateTime, 5u);
    EXPECT_FALSE(MsgNextMessage(store, &r));
    MsgFreeRecord(&r);
    // Freeing a record clears its pointers.
    EXPECT_EQ(r.subject, nullptr);
    EXPECT_TRUE(MsgCloseStore(store));
    // A second close of the same handle fails.
    EXPECT_FALSE(MsgCloseStore(store));
}

}  // namespace
