/*
 * Keeps named VARIANT values in memory for callers that read and write them through IPropertyBag.
 * MemoryBag holds a list of name/value entries behind one mutex, and values are copied in on Write
 * and out on Read. CreatePropertyBag is the only way to obtain one.
 */
#include "platform/kernel/propbag.h"

#include "platform/kernel/com_object.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace com {
namespace {

class MemoryBag final : public Object<IPropertyBag> {
public:
    MemoryBag() : Object({IID_IPropertyBag}) {}

    // Names match exactly, case included. The output is set to VT_EMPTY before the lock is taken,
    // so a name that is not found still leaves it empty.
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        if (!name || !value) return E_POINTER;
        VariantInit(value);
        std::lock_guard lock(mu_);
        for (Entry& e : entries_)
            if (e.name == name) return VariantCopy(value, &e.value);
        return E_INVALIDARG;
    }

    // Writing a name that is already present overwrites that entry in place. A new name is added
    // only after its copy succeeds, so a failed copy adds nothing.
    HRESULT Write(LPCOLESTR name, VARIANT* value) override {
        if (!name || !value) return E_POINTER;
        std::lock_guard lock(mu_);
        for (Entry& e : entries_)
            if (e.name == name) return VariantCopy(&e.value, value);
        Entry e{name, {}};
        VariantInit(&e.value);
        HRESULT hr = VariantCopy(&e.value, value);
        if (SUCCEEDED(hr)) entries_.push_back(e);
        return hr;
    }

    // Each stored VARIANT owns what was copied into it, so each one is cleared here.
    ~MemoryBag() override {
        for (Entry& e : entries_) VariantClear(&e.value);
    }

private:
    struct Entry {
        std::u16string name;
        VARIANT value;
    };
    std::mutex mu_;
    std::vector<Entry> entries_;
};

}  // namespace

HRESULT CreatePropertyBag(IPropertyBag** bag) {
    if (!bag) return E_POINTER;
    *bag = new (std::nothrow) MemoryBag;
    return *bag ? S_OK : E_OUTOFMEMORY;
}

}  // namespace com
