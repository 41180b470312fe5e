// The infrared folder's two ends. A send gives each item added to the folder
// as one object (a contact as vCard 2.1, a task as vCalendar 1.0) to the
// beam sender; the OBEX layer, which lies above the stores, is set as that
// sender by a program that beams. Without one a send fails: nothing is
// reported sent that was not. A receive adds the contacts, tasks and
// appointments of the .vcf, .vcs and .ics files in the beam inbox (the
// folder the device's push server stores into) as new items, and moves each
// file read into its "Received" folder, a refused one with ".refused" added.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/stores/beam_inbox.h"
#include "platform/stores/pim_files.h"

namespace poom {

struct BeamObject {
    std::u16string name;   // "Ann Lee.vcf"
    std::string mimeType;  // "text/x-vcard", "text/x-vcalendar"
    std::string body;
};

// Sends the objects to the device's peer, each whole or the send fails.
using BeamSender = HRESULT (*)(const std::vector<BeamObject>& objects);
void SetBeamSender(BeamSender sender);

// The folder beamed objects arrive in (kBeamInbox unless set).
void SetBeamInbox(std::u16string folder);
std::u16string BeamInbox();

// What the last ReceiveFromInfrared of this process brought in: all of it,
// and each file's report in the order taken.
pimfiles::ImportReport TakeReceived();
std::vector<pimfiles::FileReport> TakeReceivedFiles();

// What a receive asks and tells while it works, set by the program that
// receives (on its thread): past kAskAbove items in the inbox's files
// `confirm` is asked, and false leaves every file where it is; `progress`
// gets the items taken so far of all, now and then and at the end.
constexpr size_t kAskAbove = 1000;
struct ReceiveHooks {
    std::function<bool(size_t items)> confirm;
    std::function<void(size_t done, size_t total)> progress;
};
void SetReceiveHooks(ReceiveHooks hooks);

}  // namespace poom
