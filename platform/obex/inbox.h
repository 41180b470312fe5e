// Where pushed objects are stored: a folder of the device (through the
// device layer's files, so a path can never leave the root).
//
// A peer chooses only the last part of a name. Its Name becomes a plain file
// name (SafeFileName); an object is written to a partial file in the device's
// own folder for them (kPartialFolder, never the user's folder, so no file of
// the user's is ever taken for one) and moved into place only when complete,
// under a name no existing entry has, so nothing stored is ever overwritten
// and a transfer that breaks off leaves nothing behind. Nothing received is
// ever opened or run.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace obex {

// Longest file name kept from a peer's Name, in UTF-16 units, and in bytes of
// UTF-8, the host's form of a name: the host takes 255 bytes, of which a
// numbered variant (" (9999)") may need seven.
constexpr size_t kMaxStoredName = 100;
constexpr size_t kMaxStoredNameBytes = 255 - 7;
// Where objects are received before they are complete.
constexpr std::u16string_view kPartialFolder = u"\\Windows\\Obex";
// The name of an object whose Name is missing or leaves nothing usable.
constexpr std::u16string_view kDefaultObjectName = u"received";

// The peer's Name as a plain file name: the text after its last "\" or "/";
// control characters, unpaired surrogates and the characters a path refuses
// ("<>:\"|?*") become "_"; spaces and dots are trimmed from the ends (so ".."
// is nothing); longer names (kMaxStoredName units or kMaxStoredNameBytes
// bytes) are cut on a character boundary, keeping a short extension. Never
// empty: kDefaultObjectName stands for nothing usable.
std::u16string SafeFileName(std::u16string_view offered);

// One object being received into `folder`.
class InboxObject {
public:
    // Creates the partial file (and the folder when missing). Null with
    // *error. The object may take `maxSize` bytes, and no more than the
    // inbox has room for under `maxInboxSize`: the files in the folder, and
    // every object this process is receiving, count. The folder is listed
    // when `recount` says so (a session's first object) or was never listed;
    // else its last count stands, with the objects stored into it since
    // added, so that a session of many objects lists it once.
    static std::unique_ptr<InboxObject> Begin(std::u16string_view folder, std::u16string_view offeredName,
                                              uint64_t maxSize, uint64_t maxInboxSize, DWORD* error, bool recount);
    // Deletes the partial file unless Commit stored it.
    ~InboxObject();
    // Deletes the partial files left by receivers that died (a killed
    // process cannot delete its own); those of live processes stay.
    static void RemoveLeftovers();
    InboxObject(const InboxObject&) = delete;
    InboxObject& operator=(const InboxObject&) = delete;

    // Appends body bytes. ERROR_FILE_TOO_LARGE when the object would pass its
    // size cap, ERROR_DISK_FULL when the inbox would pass its own (nothing of
    // these bytes is written then), else the write's error.
    DWORD Append(std::span<const uint8_t> bytes);
    // Moves the complete object to a free name in the folder (copied, when
    // the folder lies on another volume, such as a card); its handheld path
    // in *storedPath.
    DWORD Commit(std::u16string* storedPath);

    uint64_t size() const { return size_; }
    // The bytes of the inbox's files as the object began.
    uint64_t inboxBytes() const { return stored_; }
    const std::u16string& name() const { return name_; }

private:
    InboxObject() = default;
    void Discard();

    std::u16string folder_;
    std::u16string name_;     // the safe name wanted
    std::u16string partial_;  // handheld path of the partial file
    HANDLE file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t maxSize_ = 0;
    uint64_t maxInbox_ = 0;
    uint64_t stored_ = 0;  // the inbox's files when the object began
    bool committed_ = false;
};

}  // namespace obex
