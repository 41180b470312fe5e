#include "platform/stores/poom_item.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/base/codepage.h"
#include "platform/base/endian.h"
#include "platform/stores/access.h"
#include "platform/stores/poom_fields.h"
#include "platform/stores/text_pack.h"

namespace poom {

const char16_t kTaskDatabase[] = u"База дел";
const char16_t kContactDatabase[] = u"Contacts Database";
const char16_t kAppointmentDatabase[] = u"Appointments Database";

DATE NoDate() {
    static const DATE none = [] {
        SYSTEMTIME st = timeconv::MakeSystemTime(4501, 1, 1);
        double d = 0;
        ::SystemTimeToVariantTime(&st, &d);
        return d;
    }();
    return none;
}

HRESULT FromLastError(DWORD error) { return error ? HRESULT_FROM_WIN32(error) : E_FAIL; }

Session::~Session() {
    for (HANDLE& h : dbs_)
        if (h) CloseHandle(h);
}

namespace {

static_assert(kUidField == kUid);

}  // namespace

// A random (version 4) UUID, lower case.
std::u16string NewUid() {
    // Random bytes are fetched for many uids at once (an import makes one
    // for each item); a forked child fetches its own.
    thread_local uint8_t pool[4096];
    thread_local size_t used = sizeof pool;
    thread_local pid_t owner = 0;
    if (used + 16 > sizeof pool || owner != ::getpid()) {
        for (size_t got = 0; got < sizeof pool;) {
            const ssize_t n = getrandom(pool + got, sizeof pool - got, 0);
            if (n > 0) got += size_t(n);
        }
        used = 0;
        owner = ::getpid();
    }
    uint8_t b[16];
    std::memcpy(b, pool + used, sizeof b);
    std::memset(pool + used, 0, sizeof b);  // never handed out twice
    used += sizeof b;
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::u16string out;
    out.reserve(36);
    for (size_t i = 0; i < sizeof b; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back(u'-');
        out.push_back(char16_t(kHex[b[i] >> 4]));
        out.push_back(char16_t(kHex[b[i] & 15]));
    }
    return out;
}

namespace {

const char16_t* NameOf(Kind kind) {
    switch (kind) {
        case Kind::Task: return kTaskDatabase;
        case Kind::Contact: return kContactDatabase;
        case Kind::Appointment: return kAppointmentDatabase;
    }
    return kTaskDatabase;
}

// Opens a kind's database by name, creating it the first time.
HANDLE OpenOrCreate(Kind kind, HRESULT* hr) {
    CEGUID objectStore{};
    for (int attempt = 0; attempt < 2; ++attempt) {
        CEOID oid = 0;
        HANDLE h = CeOpenDatabaseEx(&objectStore, &oid, NameOf(kind), 0, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        if (GetLastError() != ERROR_FILE_NOT_FOUND) break;
        CEDBASEINFO info{};
        info.dwFlags = CEDB_VALIDCREATE;
        std::u16string_view name = NameOf(kind);
        std::copy(name.begin(), name.end(), info.szDbaseName);
        // Another process may create it first; then the next open finds it.
        if (!CeCreateDatabaseEx(&objectStore, &info) && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    *hr = FromLastError(GetLastError());
    return nullptr;
}

}  // namespace

HANDLE Session::Database(Kind kind, HRESULT* hr) {
    HANDLE& h = dbs_[int(kind)];
    if (!h) h = OpenOrCreate(kind, hr);
    return h;
}

HANDLE Session::OpenWalk(Kind kind, HRESULT* hr) { return OpenOrCreate(kind, hr); }

const stores::PropValue* ItemData::Find(WORD id) const { return stores::Find(rec_, PropOf(id)); }

void ItemData::Set(stores::PropValue v) {
    for (stores::PropValue& p : rec_)
        if (p.id == v.id) {
            p = std::move(v);
            return;
        }
    rec_.push_back(std::move(v));
}

std::string ItemData::Blob(WORD id) const {
    const stores::PropValue* v = Find(id);
    return v ? v->bytes : std::string();
}

void ItemData::SetBlob(WORD id, std::string bytes) {
    if (bytes.empty()) return Remove(id);
    stores::PropValue v;
    v.id = PropOf(id);
    v.bytes = std::move(bytes);
    Set(std::move(v));
}

void ItemData::Remove(WORD id) {
    const CEPROPID prop = PropOf(id);
    for (auto it = rec_.begin(); it != rec_.end(); ++it)
        if (it->id == prop) {
            rec_.erase(it);
            return;
        }
}

std::u16string ItemData::Text(WORD id) const {
    const stores::PropValue* p = Find(id);
    return p ? p->text : std::u16string();
}

HRESULT ItemData::GetText(WORD id, BSTR* out) const {
    if (!out) return E_POINTER;
    const std::u16string t = Text(id);
    *out = SysAllocStringLen(t.data(), UINT(t.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ItemData::PutText(WORD id, BSTR value) {
    stores::PropValue v;
    v.id = PropOf(id);
    if (value) v.text.assign(value, SysStringLen(value));
    // A text keeps no zero unit inside: it ends there, as the caller's string would.
    if (size_t z = v.text.find(u'\0'); z != std::u16string::npos) v.text.resize(z);
    if ((v.text.size() + 1) * 2 > CEDB_MAXPROPDATASIZE) return E_INVALIDARG;
    // An empty text reads as no text: the record holds none (a contact has
    // some forty texts, most of them empty).
    if (v.text.empty()) Remove(id);
    else Set(std::move(v));
    return S_OK;
}

DATE ItemData::Date(WORD id) const {
    const stores::PropValue* p = Find(id);
    return p ? p->real : NoDate();
}

void ItemData::SetDate(WORD id, DATE value) {
    stores::PropValue v;
    v.id = PropOf(id);
    v.real = value;
    Set(std::move(v));
}

HRESULT ItemData::GetDate(WORD id, DATE* out) const {
    if (!out) return E_POINTER;
    *out = Date(id);
    return S_OK;
}

HRESULT ItemData::PutDate(WORD id, DATE value) {
    SYSTEMTIME st;
    if (!std::isfinite(value) || !::VariantTimeToSystemTime(value, &st)) return E_INVALIDARG;
    // The no-date value reads back from no date at all: the record holds none.
    if (value == NoDate()) Remove(id);
    else SetDate(id, value);
    return S_OK;
}

long ItemData::Long(WORD id) const {
    const stores::PropValue* p = Find(id);
    return p ? long(p->num) : InfoOf(id).initial;
}

HRESULT ItemData::GetLong(WORD id, long* out) const {
    if (!out) return E_POINTER;
    *out = Long(id);
    return S_OK;
}

HRESULT ItemData::PutLong(WORD id, long value) {
    const FieldInfo info = InfoOf(id);
    if (value < info.low || value > info.high) return E_INVALIDARG;
    if (id == kRecurrenceType && value == 4) return E_INVALIDARG;
    // A number at the value a new item holds reads back the same from no
    // number: the record holds none.
    if (value == info.initial) {
        Remove(id);
        return S_OK;
    }
    stores::PropValue v;
    v.id = PropOf(id);
    v.num = value;
    Set(std::move(v));
    return S_OK;
}

bool ItemData::Flag(WORD id) const {
    const stores::PropValue* p = Find(id);
    return p && p->num != 0;
}

void ItemData::SetFlag(WORD id, bool value) {
    // A clear flag reads back from no flag: the record holds none.
    if (!value) return Remove(id);
    stores::PropValue v;
    v.id = PropOf(id);
    v.num = value ? 1 : 0;
    Set(std::move(v));
}

HRESULT ItemData::GetFlag(WORD id, VARIANT_BOOL* out) const {
    if (!out) return E_POINTER;
    *out = Flag(id) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT ItemData::PutFlag(WORD id, VARIANT_BOOL value) {
    if (id == kComplete) completing_ = value != 0 && (completing_ || !Flag(kComplete));
    SetFlag(id, value != 0);
    return S_OK;
}

HRESULT ItemData::GetOid(long* out) const {
    if (!out) return E_POINTER;
    *out = long(oid_);
    return S_OK;
}

ItemData ItemData::CopyUnsaved() const {
    ItemData d(session_, kind_);
    d.rec_ = rec_;
    d.Remove(kUid);
    d.Remove(kModified);
    // The text came in as the other item: the copy is written from its fields.
    d.Remove(kKeptText);
    d.Remove(kKeptTextMore);
    return d;
}

HRESULT ItemData::PutUid(BSTR value) {
    const UINT n = value ? SysStringLen(value) : 0;
    if (n == 0 || n > kMaxUid) return E_INVALIDARG;
    for (UINT i = 0; i < n; ++i)
        if (value[i] < 0x20 || value[i] == 0x7F) return E_INVALIDARG;
    return PutText(kUid, value);
}

HRESULT ItemData::GetBodyInk(CEBLOB* out) {
    if (!out) return E_POINTER;
    if (const stores::PropValue* ink = Find(kBodyInk)) {
        inkOut_ = ink->bytes;
        out->dwCount = DWORD(inkOut_.size());
    } else {
        inkOut_ = EncodeCodePage(GetACP(), Text(kBody));
        out->dwCount = DWORD(inkOut_.size());
    }
    inkOut_.push_back('\0');
    out->lpb = reinterpret_cast<LPBYTE>(inkOut_.data());
    return S_OK;
}

HRESULT ItemData::GetKeptText(std::string* out) const {
    if (!out) return E_POINTER;
    out->clear();
    const stores::PropValue* first = Find(kKeptText);
    if (!first) return S_OK;
    std::string packed = first->bytes;
    if (const stores::PropValue* more = Find(kKeptTextMore)) packed += more->bytes;
    // A damaged text is no text: what goes out is then written from the fields.
    textpack::Unpack(packed, kMaxKeptText, out);
    return S_OK;
}

HRESULT ItemData::PutKeptText(std::string_view text) {
    Remove(kKeptText);
    Remove(kKeptTextMore);
    tooLarge_ = text.size() > kMaxKeptText;
    if (text.empty() || tooLarge_) return S_OK;
    std::string packed;
    if (!textpack::Pack(text, &packed)) return E_FAIL;
    constexpr size_t kPiece = CEDB_MAXPROPDATASIZE;
    if (packed.size() > 2 * kPiece) {
        tooLarge_ = true;  // said by the next save
        return S_OK;
    }
    stores::PropValue first;
    first.id = PropOf(kKeptText);
    first.bytes = packed.substr(0, kPiece);
    Set(std::move(first));
    if (packed.size() > kPiece) {
        stores::PropValue more;
        more.id = PropOf(kKeptTextMore);
        more.bytes = packed.substr(kPiece);
        Set(std::move(more));
    }
    return S_OK;
}

HRESULT ItemData::Save(Writer write) {
    const stores::Record before = rec_;
    const CEOID oidBefore = oid_;
    const bool completing = std::exchange(completing_, false);
    const HRESULT hr = write ? write(this, completing) : Write();
    if (FAILED(hr)) {
        rec_ = before;
        oid_ = oidBefore;
        completing_ = completing;
    }
    return hr;
}

HRESULT ItemData::Write() {
    HRESULT hr = E_FAIL;
    HANDLE db = session_->Database(kind_, &hr);
    if (!db) return hr;
    // The identity and the time travel with the record; a failed save puts
    // back the record as it was (Save), so an unsaved item gets no Uid.
    if (!Find(kUid)) {
        stores::PropValue uid;
        uid.id = PropOf(kUid);
        uid.text = NewUid();
        Set(std::move(uid));
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    SetDate(kModified, double(now.tv_sec) + double(now.tv_nsec) / 1e9);
    // The fields come first: a kept text the record cannot hold beside them is left out.
    keptDropped_ = std::exchange(tooLarge_, false);
    if (Find(kKeptText)) {
        const std::optional<std::string> image = stores::Encode(rec_);
        if (!image) {
            Remove(kKeptText);
            Remove(kKeptTextMore);
            keptDropped_ = true;
        }
    }
    DWORD err = ERROR_SUCCESS;
    CEOID oid = stores::WriteWholeRecord(db, oid_, rec_, &err);
    if (!oid) return FromLastError(err);
    oid_ = oid;
    return S_OK;
}

HRESULT ItemData::Delete() {
    if (!oid_) return E_FAIL;
    HRESULT hr = E_FAIL;
    HANDLE db = session_->Database(kind_, &hr);
    if (!db) return hr;
    if (!CeDeleteRecord(db, oid_)) return FromLastError(GetLastError());
    oid_ = 0;
    return S_OK;
}

}  // namespace poom
