// Contacts and appointments.
#include <iterator>

#include "platform/stores/poom_fields.h"
#include "platform/stores/poom_item.h"

namespace poom {
namespace {

// The contact texts' ids: above every other kind's field, none used twice,
// so that no text reads another field's stored value.
constexpr WORD kContactTextIds[] = {
#define POOM_ID(Name, id) kContact##Name,
    POOM_CONTACT_TEXTS(POOM_ID)
#undef POOM_ID
};
constexpr bool IdsAreDistinctAndAbove(WORD floor) {
    for (size_t i = 0; i < std::size(kContactTextIds); ++i) {
        if (kContactTextIds[i] <= floor) return false;
        for (size_t j = 0; j < i; ++j)
            if (kContactTextIds[i] == kContactTextIds[j]) return false;
    }
    return true;
}
static_assert(IdsAreDistinctAndAbove(kAnniversary));  // the highest id of the other fields

class Contact final : public ItemObject<IContact, IID_IContact> {
public:
    explicit Contact(ItemData data) : ItemObject(std::move(data)) {}

#define CONTACT_TEXT(Name, id)                \
    HRESULT get_##Name(BSTR* v) override {    \
        POOM_ENTER();                         \
        return d_.GetText(kContact##Name, v); \
    }                                         \
    HRESULT put_##Name(BSTR v) override {     \
        POOM_ENTER();                         \
        return d_.PutText(kContact##Name, v); \
    }
    POOM_CONTACT_TEXTS(CONTACT_TEXT)
#undef CONTACT_TEXT
    HRESULT get_Birthday(DATE* v) override {
        POOM_ENTER();
        return d_.GetDate(kBirthday, v);
    }
    HRESULT put_Birthday(DATE v) override {
        POOM_ENTER();
        return d_.PutDate(kBirthday, v);
    }
    HRESULT get_Anniversary(DATE* v) override {
        POOM_ENTER();
        return d_.GetDate(kAnniversary, v);
    }
    HRESULT put_Anniversary(DATE v) override {
        POOM_ENTER();
        return d_.PutDate(kAnniversary, v);
    }
    HRESULT get_Body(BSTR* v) override {
        POOM_ENTER();
        return d_.GetText(kBody, v);
    }
    HRESULT put_Body(BSTR v) override {
        POOM_ENTER();
        return d_.PutText(kBody, v);
    }
    HRESULT get_BodyInk(CEBLOB* ink) override {
        POOM_ENTER();
        return d_.GetBodyInk(ink);
    }
    HRESULT Copy(IContact** out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        *out = new Contact(d_.CopyUnsaved());
        return S_OK;
    }
};

class Appointment final : public ItemObject<IAppointment, IID_IAppointment> {
public:
    explicit Appointment(ItemData data) : ItemObject(std::move(data)) {}
    HRESULT get_Subject(BSTR* v) override {
        POOM_ENTER();
        return d_.GetText(kSubject, v);
    }
    HRESULT put_Subject(BSTR v) override {
        POOM_ENTER();
        return d_.PutText(kSubject, v);
    }
    HRESULT get_Start(DATE* v) override {
        POOM_ENTER();
        return d_.GetDate(kStart, v);
    }
    HRESULT put_Start(DATE v) override {
        POOM_ENTER();
        return d_.PutDate(kStart, v);
    }
};

}  // namespace

IDispatch* MakeContact(ItemData data) { return new Contact(std::move(data)); }
IDispatch* MakeAppointment(ItemData data) { return new Appointment(std::move(data)); }

}  // namespace poom
