// What every object of ours does for IUnknown: a reference count (deleted
// at the last Release, from any thread) and QueryInterface answering
// IUnknown and the interface ids it was made with, all of them `Interface`.
#pragma once
#include <atomic>
#include <initializer_list>
#include <vector>

#include "platform/kernel/com.h"

namespace com {

template <class Interface>
class Object : public Interface {
public:
    explicit Object(std::initializer_list<IID> iids) : iids_(iids) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        bool answers = riid == IID_IUnknown;
        for (const IID& iid : iids_) answers = answers || riid == iid;
        if (!answers) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~Object() = default;

private:
    std::atomic<ULONG> refs_{1};
    std::vector<IID> iids_;
};

}  // namespace com
