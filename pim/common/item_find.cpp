/*
 * Builds the "[Oid] = <decimal>" restriction from the id, runs the collection's Find with it, and
 * hands the item found to the caller, who releases it.
 */
#include "pim/common/item_find.h"

#include <string>

namespace pim {

IDispatch* FindItem(IPOutlookItemCollection* items, CEOID oid) {
    if (!items) return nullptr;
    std::string narrow = "[Oid] = " + std::to_string(static_cast<unsigned long>(oid));
    // Widening byte by byte is enough here because the text holds only ASCII digits, brackets and
    // spaces.
    std::u16string text(narrow.begin(), narrow.end());
    BSTR restriction = SysAllocStringLen(text.data(), UINT(text.size()));
    IDispatch* item = nullptr;
    HRESULT hr = items->Find(restriction, &item);
    SysFreeString(restriction);
    if (FAILED(hr)) {
        if (item) item->Release();
        return nullptr;
    }
    return item;
}

}  // namespace pim
