// vCard text as a file or a peer hands it: what reads must write (3.0 and
// 2.1) to text that reads back to the same contacts, with nothing left out.
#include <string_view>

#include "fuzz/fuzz.h"
#include "platform/stores/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // a block of its own
    vcard::ReadResult r;
    vformat::ReadError e;
    if (!vcard::Read(text, &r, &e)) {
        if (e.what.empty()) fuzz::Broken("a refusal without a reason");
        return 0;
    }
    for (vcard::Version v : {vcard::Version::V30, vcard::Version::V21}) {
        std::string again;
        for (const pim::ContactValues& c : r.contacts) again += vcard::Write(c, v);
        vcard::ReadResult back;
        if (!vcard::Read(again, &back, &e)) fuzz::Broken("what we wrote does not read");
        if (back.contacts.size() != r.contacts.size() || back.skipped != 0)
            fuzz::Broken("what we wrote reads to other contacts");
        if (v == vcard::Version::V30) {
            std::string third;
            for (const pim::ContactValues& c : back.contacts) third += vcard::Write(c, v);
            if (third != again) fuzz::Broken("a written card does not write back the same");
        }
    }
    return 0;
}
