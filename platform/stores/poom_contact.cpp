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

// A set end moves with the start; a recurring one's pattern starts with it.
HRESULT WriteAppointment(ItemData* a, bool) {
    if (a->Flag(kIsRecurring)) a->SetDate(kPatternStartDate, a->Date(kStart));
    return a->Write();
}

class Appointment final : public ItemObject<IAppointment, IID_IAppointment> {
public:
    explicit Appointment(ItemData data) : ItemObject(std::move(data)) {}
    HRESULT Save() override {
        POOM_ENTER();
        return d_.Save(&WriteAppointment);
    }

#define APPOINTMENT_TEXT(Name, id)         \
    HRESULT get_##Name(BSTR* v) override { \
        POOM_ENTER();                      \
        return d_.GetText(id, v);          \
    }                                      \
    HRESULT put_##Name(BSTR v) override {  \
        POOM_ENTER();                      \
        return d_.PutText(id, v);          \
    }
#define APPOINTMENT_FLAG(Name, id)                 \
    HRESULT get_##Name(VARIANT_BOOL* v) override { \
        POOM_ENTER();                              \
        return d_.GetFlag(id, v);                  \
    }                                              \
    HRESULT put_##Name(VARIANT_BOOL v) override {  \
        POOM_ENTER();                              \
        return d_.PutFlag(id, v);                  \
    }
    APPOINTMENT_TEXT(Subject, kSubject)
    APPOINTMENT_TEXT(Location, kLocation)
    APPOINTMENT_TEXT(Categories, kCategories)
    APPOINTMENT_TEXT(Body, kBody)
    APPOINTMENT_FLAG(AllDayEvent, kAllDayEvent)
    APPOINTMENT_FLAG(ReminderSet, kReminderSet)
#undef APPOINTMENT_TEXT
#undef APPOINTMENT_FLAG
    HRESULT get_Start(DATE* v) override {
        POOM_ENTER();
        return d_.GetDate(kStart, v);
    }
    HRESULT put_Start(DATE v) override {
        POOM_ENTER();
        const DATE before = d_.Date(kStart), end = d_.Date(kEnd);
        if (HRESULT hr = d_.PutDate(kStart, v); FAILED(hr)) return hr;
        // The length stays: the end moves as far as the start did.
        if (before != NoDate() && end != NoDate() && v != NoDate()) {
            const DATE moved = end + (v - before);
            if (FAILED(d_.PutDate(kEnd, moved))) d_.Remove(kEnd);
        }
        return S_OK;
    }
    HRESULT get_End(DATE* v) override {
        POOM_ENTER();
        return d_.GetDate(kEnd, v);
    }
    HRESULT put_End(DATE v) override {
        POOM_ENTER();
        const DATE start = d_.Date(kStart);
        if (v != NoDate() && start != NoDate() && v < start) return E_INVALIDARG;
        return d_.PutDate(kEnd, v);
    }
    HRESULT get_ReminderMinutesBeforeStart(long* v) override {
        POOM_ENTER();
        return d_.GetLong(kReminderMinutes, v);
    }
    HRESULT put_ReminderMinutesBeforeStart(long v) override {
        POOM_ENTER();
        return d_.PutLong(kReminderMinutes, v);
    }
    HRESULT get_IsRecurring(VARIANT_BOOL* v) override {
        POOM_ENTER();
        return d_.GetFlag(kIsRecurring, v);
    }
    HRESULT ClearRecurrencePattern() override {
        POOM_ENTER();
        ClearRecurrence(&d_);
        return S_OK;
    }
    HRESULT GetRecurrencePattern(IRecurrencePattern** out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        *out = NewEventPattern(this, &d_);
        return S_OK;
    }
};

}  // namespace

IDispatch* MakeContact(ItemData data) { return new Contact(std::move(data)); }
IDispatch* MakeAppointment(ItemData data) { return new Appointment(std::move(data)); }

}  // namespace poom
