// Records as a volume from a card holds them: the byte image of a record's
// properties. An image that reads must write back to the same bytes in its
// form (compact or classic), and every property must give a sort key under
// every kind of sort order.
#include <vector>

#include "fuzz/fuzz.h"
#include "platform/stores/record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // In a block of its own, so reading past it is caught.
    const std::vector<uint8_t> image(data, data + size);
    auto rec = stores::Decode(image.data(), image.size());
    if (!rec) return 0;
    const bool classic = size >= 2 && !(data[0] == 0xC1 && data[1] == 0xFF);
    auto again = classic ? stores::EncodeClassic(*rec) : stores::Encode(*rec);
    if (!again || again->size() != image.size() ||
        !std::equal(again->begin(), again->end(), reinterpret_cast<const char*>(image.data())))
        fuzz::Broken("a record that reads does not write back the same");
    for (const stores::PropValue& p : *rec)
        for (DWORD flags : {0u, CEDB_SORT_DESCENDING | CEDB_SORT_CASEINSENSITIVE, CEDB_SORT_UNKNOWNFIRST})
            stores::SortKey(&p, SORTORDERSPEC{p.id, flags});
    return 0;
}
