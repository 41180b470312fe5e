// The infrared folder's two ends. A send gives each item added to the folder
// as one object (a contact as vCard 2.1, a task as vCalendar 1.0) to the
// beam sender; the OBEX layer, which lies above the stores, is set as that
// sender by a program that beams. Without one a send fails: nothing is
// reported sent that was not. A receive adds the contacts, tasks and
// appointments of the .vcf, .vcs and .ics files in the beam inbox (the
// folder the device's push server stores into) as new items, and moves each
// file read into its "Received" folder, a refused one with ".refused" added.
#pragma once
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

// What the last ReceiveFromInfrared of this process brought in.
pimfiles::ImportReport TakeReceived();

}  // namespace poom
