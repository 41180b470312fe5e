// The object model's inner parts: the session behind an application object,
// the record an item holds, and the reference-counted base of every object.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "platform/kernel/fault.h"
#include "platform/stores/poom.h"
#include "platform/stores/record.h"

namespace poom {

// Every call of the object model can be made to fail (fault point "poom").
#define POOM_ENTER()                           \
    do {                                       \
        if (fault::Hit("poom")) return E_FAIL; \
    } while (0)

enum class Kind { Task, Contact, Appointment };

// The databases an application object works on, opened (and created when
// missing) on first use; closed when the last object of the session goes.
class Session {
public:
    ~Session();
    // The handle on a kind's database; null with *hr on failure.
    HANDLE Database(Kind kind, HRESULT* hr);
    // A separate handle for a collection's own walk position.
    HANDLE OpenWalk(Kind kind, HRESULT* hr);
    HWND window = nullptr;
    bool loggedOn = false;

private:
    HANDLE dbs_[3] = {nullptr, nullptr, nullptr};
};

HRESULT FromLastError(DWORD error);

// The reference count and QueryInterface of an object with one interface.
template <class I, const IID& Iid>
class Unknown : public I {
public:
    virtual ~Unknown() = default;
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == Iid) {
            *out = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG r = --refs_;
        if (r == 0) delete this;
        return r;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// One item's record as the object model holds it between a load and a save.
class ItemData {
public:
    ItemData(std::shared_ptr<Session> session, Kind kind) : session_(std::move(session)), kind_(kind) {}

    Kind kind() const { return kind_; }
    CEOID oid() const { return oid_; }
    const std::shared_ptr<Session>& session() const { return session_; }
    void Load(CEOID oid, stores::Record rec) {
        oid_ = oid;
        rec_ = std::move(rec);
        completing_ = false;
    }
    // A new unsaved item holding the same fields, but an identity of its own
    // (its first save gives it a Uid).
    ItemData CopyUnsaved() const;

    HRESULT GetText(WORD id, BSTR* out) const;
    HRESULT PutText(WORD id, BSTR value);
    std::u16string Text(WORD id) const;
    HRESULT GetDate(WORD id, DATE* out) const;
    HRESULT PutDate(WORD id, DATE value);
    DATE Date(WORD id) const;
    void SetDate(WORD id, DATE value);
    HRESULT GetLong(WORD id, long* out) const;
    HRESULT PutLong(WORD id, long value);  // within the field's range
    long Long(WORD id) const;
    HRESULT GetFlag(WORD id, VARIANT_BOOL* out) const;
    HRESULT PutFlag(WORD id, VARIANT_BOOL value);
    bool Flag(WORD id) const;
    void SetFlag(WORD id, bool value);
    void Remove(WORD id);
    // A blob field's bytes (empty for none); an empty put removes it.
    std::string Blob(WORD id) const;
    void SetBlob(WORD id, std::string bytes);
    HRESULT GetOid(long* out) const;
    // The Uid; a put one must be 1 to kMaxUid printable characters.
    HRESULT PutUid(BSTR value);
    HRESULT GetBodyInk(CEBLOB* out);
    HRESULT GetKeptText(std::string* out) const;
    HRESULT PutKeptText(std::string_view text);
    bool keptTextDropped() const { return keptDropped_; }
    // How a kind writes its record on Save, told whether Complete was put
    // true on an item that was not complete (a task's moves on to its next
    // occurrence); Write when none is given.
    using Writer = HRESULT (*)(ItemData* item, bool completing);
    // Writes the record through `write` (a new one when unsaved). A failed
    // save changes nothing.
    HRESULT Save(Writer write = nullptr);
    // Writes the record as it stands (a new one when unsaved).
    HRESULT Write();
    HRESULT Delete();

private:
    const stores::PropValue* Find(WORD id) const;
    void Set(stores::PropValue v);

    std::shared_ptr<Session> session_;
    Kind kind_;
    CEOID oid_ = 0;
    stores::Record rec_;
    std::string inkOut_;        // what the last get_BodyInk handed out
    bool completing_ = false;   // Complete put true on an item that was not complete
    bool keptDropped_ = false;  // the last save left the kept text out: the record could not hold it
    bool tooLarge_ = false;     // the kept text put was too large to keep
};

// The Uid's field (poom_fields.h's kUid), named here so that the item
// objects need not see every field.
constexpr WORD kUidField = 5;

// What every kind of item does alike, over its record.
template <class I, const IID& Iid>
class ItemObject : public Unknown<I, Iid> {
public:
    explicit ItemObject(ItemData data) : d_(std::move(data)) {}
    HRESULT get_Oid(long* v) override {
        POOM_ENTER();
        return d_.GetOid(v);
    }
    HRESULT Save() override {
        POOM_ENTER();
        return d_.Save();
    }
    HRESULT Delete() override {
        POOM_ENTER();
        return d_.Delete();
    }
    HRESULT get_Uid(BSTR* v) override {
        POOM_ENTER();
        return d_.GetText(kUidField, v);
    }
    HRESULT put_Uid(BSTR v) override {
        POOM_ENTER();
        return d_.PutUid(v);
    }
    HRESULT GetKeptText(std::string* text) override {
        POOM_ENTER();
        return d_.GetKeptText(text);
    }
    HRESULT PutKeptText(std::string_view text) override {
        POOM_ENTER();
        return d_.PutKeptText(text);
    }
    bool KeptTextDropped() override { return d_.keptTextDropped(); }

protected:
    ItemData d_;
};

// Makes item objects (poom_task.cpp, poom_contact.cpp).
IDispatch* MakeTask(ItemData data);
IDispatch* MakeContact(ItemData data);
IDispatch* MakeAppointment(ItemData data);

// An appointment's recurrence pattern over its record, kept alive by
// `owner` (poom_task.cpp); the item becomes recurring.
IRecurrencePattern* NewEventPattern(IUnknown* owner, ItemData* item);
// Takes the pattern's fields out of the item: it no longer recurs.
void ClearRecurrence(ItemData* item);

}  // namespace poom
