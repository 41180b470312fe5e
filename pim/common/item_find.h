// Finding an item of a collection by its object id, through the only
// restriction the object model takes: "[Oid] = <decimal>". The id is
// formatted here, never taken from outside as text.
#pragma once
#include "platform/stores/poom.h"

namespace pim {

// The item with that object id, or null (not found, or the find failed).
IDispatch* FindItem(IPOutlookItemCollection* items, CEOID oid);

// The item as the given interface (ITask, IContact, ...), or null; the caller
// releases it.
template <class I>
I* FindItemAs(IPOutlookItemCollection* items, CEOID oid, REFIID iid) {
    IDispatch* item = FindItem(items, oid);
    if (!item) return nullptr;
    I* typed = nullptr;
    if (FAILED(item->QueryInterface(iid, reinterpret_cast<void**>(&typed)))) typed = nullptr;
    item->Release();
    return typed;
}

}  // namespace pim
