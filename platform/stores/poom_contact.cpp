// Contacts and appointments.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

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
// Checks every pair of contact text ids with a quadratic loop, returning false at the first id at
// or below floor or equal to an earlier one; being constexpr, the static_assert below runs it at
// compile time.
constexpr bool IdsAreDistinctAndAbove(WORD floor) {
    for (size_t i = 0; i < std::size(kContactTextIds); ++i) {
        if (kContactTextIds[i] <= floor) return false;
        for (size_t j = 0; j < i; ++j)
            if (kContactTextIds[i] == kContactTextIds[j]) return false;
    }
    return true;
}
// A contact text id that collides with another field or repeats breaks the build instead of
// quietly sharing a stored property.
static_assert(IdsAreDistinctAndAbove(kAnniversary));  // the highest id of the other fields

// Each accessor enters through POOM_ENTER and forwards to d_, the item's in-memory record, which
// does the validation, storage and saving.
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
    // Expands to one get_/put_ pair for each name in POOM_CONTACT_TEXTS, each keyed by its
    // kContact##Name id.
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
    // The returned lpb points into d_'s own buffer, which the next GetBodyInk call overwrites, so
    // a caller must copy the bytes before asking again.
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

// The exceptions' record form (poom_fields.h's kExceptions).
template <class T>
void PutRaw(std::string* out, T v) {
    // Copies the value's bytes as they lie in memory and appends them to out.
    char bytes[sizeof v];
    memcpy(bytes, &v, sizeof v);
    out->append(bytes, sizeof v);
}
template <class T>
bool GetRaw(std::string_view* in, T* v) {
    // Too few bytes left leaves both in and v untouched and reports failure.
    if (in->size() < sizeof *v) return false;
    memcpy(v, in->data(), sizeof *v);
    in->remove_prefix(sizeof *v);
    return true;
}

std::string EncodeExceptions(const std::vector<AppointmentException>& list) {
    std::string out;
    // An empty list yields an empty string, which SetBlob turns into removing kExceptions;
    // decoding it then fails the count read and gives back an empty list.
    if (list.empty()) return out;
    // Example: one exception with a 3-unit subject takes 4 + (8+1+8+8+2+6) = 37 bytes.
    PutRaw(&out, uint32_t(list.size()));
    for (const AppointmentException& e : list) {
        PutRaw(&out, e.original);
        PutRaw(&out, uint8_t(e.cancelled));
        PutRaw(&out, e.start);
        PutRaw(&out, e.end);
        PutRaw(&out, uint16_t(e.subject.size()));
        for (char16_t c : e.subject) PutRaw(&out, uint16_t(c));
    }
    return out;
}

// A damaged field reads as no exceptions.
std::vector<AppointmentException> DecodeExceptions(std::string_view in) {
    std::vector<AppointmentException> out;
    uint32_t n = 0;
    // The count is capped before looping, so a damaged count cannot drive millions of reads or
    // allocations.
    if (!GetRaw(&in, &n) || n > kMaxExceptions) return out;
    for (uint32_t i = 0; i < n; ++i) {
        AppointmentException e;
        uint8_t cancelled = 0;
        uint16_t length = 0;
        // Any truncated field or oversized subject length discards the whole list, not just the
        // damaged tail.
        if (!GetRaw(&in, &e.original) || !GetRaw(&in, &cancelled) || !GetRaw(&in, &e.start) || !GetRaw(&in, &e.end) ||
            !GetRaw(&in, &length) || length > kMaxExceptionSubject)
            return {};
        e.cancelled = cancelled != 0;
        for (uint16_t k = 0; k < length; ++k) {
            uint16_t c = 0;
            if (!GetRaw(&in, &c)) return {};
            e.subject.push_back(char16_t(c));
        }
        out.push_back(std::move(e));
    }
    return out;
}

bool IsDate(DATE d) {
    SYSTEMTIME st{};
    // Year 4501 is where NoDate lies, so this accepts only real dates below the sentinel.
    return std::isfinite(d) && d != NoDate() && ::VariantTimeToSystemTime(d, &st) && st.wYear < 4501;
}

bool Acceptable(const std::vector<AppointmentException>& list) {
    if (list.size() > kMaxExceptions) return false;
    for (const AppointmentException& e : list) {
        if (!IsDate(e.original) || e.subject.size() > kMaxExceptionSubject) return false;
        if (e.cancelled) continue;
        // Cancelled occurrences keep no start or end checks; others need a real start and an end
        // that is either NoDate or a real date not before the start.
        if (!IsDate(e.start) || (e.end != NoDate() && (!IsDate(e.end) || e.end < e.start))) return false;
    }
    return true;
}

// A set end moves with the start; a recurring one's pattern starts with it.
HRESULT WriteAppointment(ItemData* a, bool) {
    // The bool ItemData::Save passes (the completing flag) is unused here; on a failed write Save
    // restores the record, undoing this pattern start copy too.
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
        // Both are read before PutDate changes the start, since the shift needs the old start.
        const DATE before = d_.Date(kStart), end = d_.Date(kEnd);
        if (HRESULT hr = d_.PutDate(kStart, v); FAILED(hr)) return hr;
        // The length stays: the end moves as far as the start did.
        if (before != NoDate() && end != NoDate() && v != NoDate()) {
            // Example: start 45000.25 and end 45000.5 (six hours); a new start of 45001.25 moves
            // the end to 45001.5, keeping the six hours.
            const DATE moved = end + (v - before);
            // If the shifted end is rejected as a date, the end is dropped rather than left before
            // the new start.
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
        // The order check runs only when both dates are set; passing NoDate clears the end.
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
    HRESULT GetRecurrencePattern(IRecurrencePattern** out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        *out = NewEventPattern(this, &d_);
        return S_OK;
    }
    HRESULT ClearRecurrencePattern() override {
        POOM_ENTER();
        // The exceptions describe occurrences of the pattern, so they go with it.
        ClearRecurrence(&d_);
        d_.Remove(kExceptions);
        return S_OK;
    }
    HRESULT GetExceptions(std::vector<AppointmentException>* out) override {
        POOM_ENTER();
        if (!out) return E_POINTER;
        *out = DecodeExceptions(d_.Blob(kExceptions));
        return S_OK;
    }
    HRESULT PutExceptions(const std::vector<AppointmentException>& list) override {
        POOM_ENTER();
        // Checking first keeps the encoder's narrowing casts of counts and lengths within range
        // and stores nothing when any entry is bad.
        if (!Acceptable(list)) return E_INVALIDARG;
        d_.SetBlob(kExceptions, EncodeExceptions(list));
        return S_OK;
    }
};

}  // namespace

// Each factory returns a new object that the caller takes ownership of.
IDispatch* MakeContact(ItemData data) { return new Contact(std::move(data)); }
IDispatch* MakeAppointment(ItemData data) { return new Appointment(std::move(data)); }

}  // namespace poom
