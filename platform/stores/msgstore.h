// The message store: folders of messages, reached through "msgstore.dll" by
// ordinal. Messages are records of the object-store database "\msgstore"
// (a leading "\" keeps it out of the backup tool's list). The folders are
// fixed: Inbox 254, Outbox 253, Sent Items 252, Drafts 251, walked in that
// order.
//
// Ordinals and their calls:
//   3  BOOL MsgOpenStore(HANDLE* store, DWORD flags)           nonzero on success
//   20 BOOL MsgCloseStore(HANDLE store)
//   2  int  MsgLastError(HANDLE store, LPWSTR text, int cch, LPDWORD code)
//        the last failure's text (of the store, or of the process for a bad
//        handle); its length
//   6  int  MsgNextFolder(HANDLE store, LONG* folderId, int* nameLength, LPWSTR name)
//        id 0 becomes the first folder, each the next, the last -1; 1 on
//        success (the last to -1 too), -1 on a bad handle or id (the id
//        then -1 as well, so a walk always ends). name gets
//        the new folder's name within *nameLength characters.
//   14 BOOL MsgFirstMessage(HANDLE store, MSGRECORD* record)   of record->folderId
//   15 BOOL MsgNextMessage(HANDLE store, MSGRECORD* record)    after record->messageId
//   19 void MsgFreeRecord(MSGRECORD* record)                    frees its texts
#pragma once
#include <string>

#include "platform/stores/dbapi.h"

struct MSGRECORD {
    DWORD cbSize;
    LONG folderId;  // the folder to read (set by the caller)
    CEOID messageId;
    LPWSTR subject;  // allocated by the store; MsgFreeRecord frees them
    LPWSTR sender;
    FILETIME received;
};

constexpr LONG MSGFOLDER_INBOX = 254;
constexpr LONG MSGFOLDER_OUTBOX = 253;
constexpr LONG MSGFOLDER_SENT = 252;
constexpr LONG MSGFOLDER_DRAFTS = 251;

constexpr WORD MSGORD_LASTERROR = 2;
constexpr WORD MSGORD_OPEN = 3;
constexpr WORD MSGORD_NEXTFOLDER = 6;
constexpr WORD MSGORD_FIRSTMESSAGE = 14;
constexpr WORD MSGORD_NEXTMESSAGE = 15;
constexpr WORD MSGORD_FREERECORD = 19;
constexpr WORD MSGORD_CLOSE = 20;

BOOL MsgOpenStore(HANDLE* store, DWORD flags);
BOOL MsgCloseStore(HANDLE store);
int MsgLastError(HANDLE store, LPWSTR text, int cch, LPDWORD code);
int MsgNextFolder(HANDLE store, LONG* folderId, int* nameLength, LPWSTR name);
BOOL MsgFirstMessage(HANDLE store, MSGRECORD* record);
BOOL MsgNextMessage(HANDLE store, MSGRECORD* record);
void MsgFreeRecord(MSGRECORD* record);

namespace msgstore {

// Puts a message into a folder, as a mail program would (the seeding tool).
// Returns its id, 0 on failure.
CEOID Deliver(LONG folder, std::u16string_view subject, std::u16string_view sender, FILETIME received);

struct Message {
    LONG folder;
    CEOID id;
    std::u16string subject, sender;
    FILETIME received;
};
// Every message, in folder order then id (the seeding tool's dump).
std::vector<Message> AllMessages();

}  // namespace msgstore
