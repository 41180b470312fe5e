// Test support for the object model: a logged-on application and BSTR texts.
#pragma once
#include "platform/stores/poom.h"
#include "platform/stores/tests/support.h"

namespace stores_test {

// A system string released with the holder.
class Bstr {
public:
    // Copies exactly s.size() units, so the text may hold embedded nulls and needs no terminator.
    explicit Bstr(std::u16string_view s) : s_(SysAllocStringLen(s.data(), UINT(s.size()))) {}
    Bstr() = default;
    ~Bstr() { SysFreeString(s_); }
    // Not copyable, since two holders would free one string twice.
    Bstr(const Bstr&) = delete;
    operator BSTR() const { return s_; }
    // Frees any held string before handing out its slot, so a holder reused across several get_
    // calls does not leak.
    BSTR* out() {
        SysFreeString(s_);
        s_ = nullptr;
        return &s_;
    }
    // A null string reads as empty, which lets tests compare unset uids with u"".
    std::u16string str() const { return s_ ? std::u16string(s_, SysStringLen(s_)) : std::u16string(); }

private:
    BSTR s_ = nullptr;
};

// Owns one interface reference, released on destruction or when out() hands the slot to another
// call.
template <class T>
class Ptr {
public:
    Ptr() = default;
    explicit Ptr(T* p) : p_(p) {}
    ~Ptr() {
        if (p_) p_->Release();
    }
    Ptr(const Ptr&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** out() {
        if (p_) p_->Release();
        p_ = nullptr;
        return &p_;
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

template <class T>
HRESULT As(IDispatch* item, REFIID iid, Ptr<T>* out) {
    return item->QueryInterface(iid, reinterpret_cast<void**>(out->out()));
}

// Returns 0 when the conversion fails, since out starts at 0 and the result of
// SystemTimeToVariantTime is ignored.
inline DATE Date(int y, int m, int d, int h = 0, int min = 0) {
    SYSTEMTIME st = timeconv::MakeSystemTime(y, m, d, h, min);
    double out = 0;
    SystemTimeToVariantTime(&st, &out);
    return out;
}

// The application, logged on, and a folder's collection.
class PoomTest : public StoresTest {
protected:
    void SetUp() override {
        StoresTest::SetUp();
        CoInitializeEx(nullptr, 0);
        ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                   reinterpret_cast<void**>(app.out())),
                  S_OK);
        ASSERT_EQ(app->Logon(nullptr), S_OK);
    }
    void TearDown() override {
        if (app) app->Logoff();
        CoUninitialize();
        StoresTest::TearDown();
    }
    // Void because gtest ASSERTs can only return from void functions.
    void Items(int folder, Ptr<IPOutlookItemCollection>* items) {
        Ptr<IFolder> f;
        ASSERT_EQ(app->GetDefaultFolder(folder, f.out()), S_OK);
        ASSERT_EQ(f->get_Items(items->out()), S_OK);
    }
    void NewTask(Ptr<ITask>* task) {
        Ptr<IDispatch> item;
        ASSERT_EQ(app->CreateItem(olTaskItem, item.out()), S_OK);
        ASSERT_EQ(As(item.get(), IID_ITask, task), S_OK);
    }
    Ptr<IPOutlookApp> app;
};

}  // namespace stores_test
