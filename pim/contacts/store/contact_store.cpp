/*
 * Connects the contact record to the platform store through its automation object model. The
 * constructor opens a session that yields the application and the item collection. Every other
 * member checks those or looks an item up with Find, and releases each item it obtains. Texts move
 * through one table expanded from POOM_CONTACT_TEXTS and dates through DATE–FILETIME conversion.
 * List rows are built per layout, with an optional lower-case prefix search.
 */
#include "pim/contacts/store/contact_store.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "pim/common/beam_link.h"
#include "pim/common/item_find.h"
#include "pim/common/notes_reader.h"
#include "pim/common/pim_dates.h"
#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "pim/contacts/res/ids.h"
#include "pim/contacts/record/settings.h"

namespace addrix {
namespace {

// The Oid as unsigned decimal ("%u"), made for every row of every fill.
CString OidText(CEOID oid) {
    // A CEOID is at most 4294967295, ten digits, so 16 characters are enough; the ASCII digits are
    // widened into UTF-16.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, oid).ptr;
    return CString(std::u16string(digits, end));
}

// Each text field of the record with its store property; the notes and the
// dates go their own way.
struct TextField {
    CString ContactFields::*field;
    HRESULT (IContact::*get)(BSTR*);
    HRESULT (IContact::*put)(BSTR);
};
// Each name in POOM_CONTACT_TEXTS gives the record member and the get_ and put_ properties of that
// name, so the record and the store cover the same texts.
#define ADDRIX_TEXT_FIELD(Name, id) TextField{&ContactFields::Name, &IContact::get_##Name, &IContact::put_##Name},
constexpr TextField kTextFields[] = {POOM_CONTACT_TEXTS(ADDRIX_TEXT_FIELD)};
#undef ADDRIX_TEXT_FIELD

struct DateField {
    FILETIME ContactFields::*field;
    HRESULT (IContact::*get)(DATE*);
    HRESULT (IContact::*put)(DATE);
};
constexpr DateField kDateFields[] = {
    {&ContactFields::Birthday, &IContact::get_Birthday, &IContact::put_Birthday},
    {&ContactFields::Anniversary, &IContact::get_Anniversary, &IContact::put_Anniversary},
};

// The telephone numbers the dial menu offers.
constexpr HRESULT (IContact::*kPhoneGets[])(BSTR*) = {
    &IContact::get_WorkTel1, &IContact::get_WorkTel2, &IContact::get_MobileTel, &IContact::get_HomeTel1,
    &IContact::get_HomeTel2, &IContact::get_CarTel,   &IContact::get_PagerTel,
};
// Read by the same index as kPhoneGets: getter i fills field i.
CString ContactFields::*const kPhoneFields[] = {
    &ContactFields::WorkTel1, &ContactFields::WorkTel2, &ContactFields::MobileTel, &ContactFields::HomeTel1,
    &ContactFields::HomeTel2, &ContactFields::CarTel,   &ContactFields::PagerTel,
};
static_assert(std::size(kPhoneGets) == std::size(kPhoneFields));  // read side by side

// Besides the full name, each layout shows one property (3248 upwards); the
// company comes first in 3249, second everywhere else.
constexpr HRESULT (IContact::*kLayoutColumn[])(BSTR*) = {
    &IContact::get_Company,  &IContact::get_Company,   &IContact::get_WorkTel1,
    &IContact::get_HomeTel1, &IContact::get_MobileTel, &IContact::get_Email1,
};
// Indexed by layout - 3248: kLayoutNameMobileTel, 3252, reads entry 4, get_MobileTel.
static_assert(std::size(kLayoutColumn) == kLayoutNameEmail - kLayoutNameCompany + 1);  // a row per list layout

// A property's text, the store's string released at once.
CString GetText(IContact* item, HRESULT (IContact::*get)(BSTR*)) {
    BSTR value = nullptr;
    CString text;
    // A failed get or a null string leaves the text empty. The length comes from SysStringLen
    // rather than a terminator, and SysFreeString accepts null.
    if (SUCCEEDED((item->*get)(&value)) && value) text = CString(value, int(SysStringLen(value)));
    SysFreeString(value);
    return text;
}

void PutText(IContact* item, HRESULT (IContact::*put)(BSTR), const CString& text) {
    BSTR value = SysAllocStringLen(text.GetString(), UINT(text.GetLength()));
    (item->*put)(value);
    SysFreeString(value);
}

// A new, unsaved contact item; null when the store makes none.
IContact* CreateContactItem(IPOutlookApp* app) {
    IDispatch* dispatch = nullptr;
    IContact* item = nullptr;
    // The dispatch reference is dropped in every case; the returned item holds its own reference
    // from QueryInterface, which the caller releases.
    if (SUCCEEDED(app->CreateItem(olContactItem, &dispatch)) && dispatch)
        dispatch->QueryInterface(IID_IContact, reinterpret_cast<void**>(&item));
    if (dispatch) dispatch->Release();
    return item;
}

void Show(const char16_t* text) { AfxMessageBox(text, MB_OK); }
void Show(UINT id) { AfxMessageBox(id, MB_OK); }

constexpr pim::StoreTexts kStoreTexts{
    u"Failure registering POOM dll",       u"Error in call to CoInitializeEx",
    u"Error in call to CoCreateInstance",  u"Failure to logon to application object.",
    u"Failure to obtain Contacts folder.",
};
// The contacts folder with its items; the infrared folder is taken too, its
// failure ignored.
constexpr pim::FolderRequest kFolders[] = {
    {olFolderContacts, true, true},
    {olFolderInfrared, false, false},
};

}  // namespace

std::optional<CEOID> ParseOid(const CString& text) {
    // Ten digits at most keep the uint64_t sum below 9999999999. The range check then rejects
    // anything past 32 bits, so "4294967296" gives nothing. Signs, blanks and empty text are
    // rejected.
    if (text.IsEmpty() || text.GetLength() > 10) return std::nullopt;
    uint64_t value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (!IsDigit16(text[i])) return std::nullopt;
        value = value * 10 + uint64_t(text[i] - u'0');
    }
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return CEOID(value);
}

CContactStore::CContactStore(HWND owner, ContactFields& record) : record_(record) {
    // When the session does not open, app_ and items_ stay null, which IsOpen and every operation
    // test.
    if (!session_.Open(owner, kStoreTexts, kFolders)) return;
    app_ = session_.App();
    items_ = session_.Items(0);
}

CContactStore::~CContactStore() { session_.Close(); }

IContact* CContactStore::Find(CEOID oid) const {
    if (!items_) return nullptr;
    // Every caller releases the item this returns.
    return pim::FindItemAs<IContact>(items_, oid, IID_IContact);
}

bool CContactStore::MakeRow(IContact* item, int layout, CContactRow* row) const {
    // An unknown layout gives no row, which also keeps the kLayoutColumn index in range.
    if (!IsListLayout(layout)) return false;
    long oid = 0;
    item->get_Oid(&oid);
    row->oid = OidText(CEOID(oid));
    const CString firstName = GetText(item, &IContact::get_FirstName);
    const CString middleName = GetText(item, &IContact::get_MiddleName);
    const CString lastName = GetText(item, &IContact::get_LastName);
    const CString fullName = JoinParts({&firstName, &middleName, &lastName});
    const bool companyFirst = layout == kLayoutCompanyName;
    const CString other = GetText(item, kLayoutColumn[layout - kLayoutNameCompany]);
    row->first = companyFirst ? other : fullName;
    row->second = companyFirst ? fullName : other;
    if (!m_searching) return true;
    const CString key = companyFirst ? other : fullName;
    // The key is the first column; only its first search-length characters are lower-cased and
    // compared. The search "jo" matches "John Smith", and a key shorter than the search text never
    // matches.
    return CString(ToLower(key.Left(m_searchText.GetLength()).View())) == m_searchText;
}

int CContactStore::BuildRows(int layout, std::vector<CContactRow>& rows) {
    int count = 0;
    if (items_) items_->get_Count(&count);
    // The category list is rebuilt on every call: reread, merged with the categories of every
    // contact (listed or not) and written back at the end.
    allCategories_ = ReadAllCategories();
    rows.clear();
    if (!items_) return 0;
    rows.reserve(size_t(std::max(count, 0)));
    // The collection is indexed from 1; an item that cannot be fetched or queried is skipped and
    // gives no row.
    for (int i = 1; i <= count; ++i) {
        IDispatch* dispatch = nullptr;
        if (FAILED(items_->Item(i, &dispatch)) || !dispatch) continue;
        IContact* item = nullptr;
        dispatch->QueryInterface(IID_IContact, reinterpret_cast<void**>(&item));
        dispatch->Release();
        if (!item) continue;
        const CString categories = GetText(item, &IContact::get_Categories);
        if (!categories.IsEmpty()) CollectCategories(allCategories_, categories);
        CContactRow row;
        if (MakeRow(item, layout, &row)) rows.push_back(std::move(row));
        item->Release();
    }
    WriteAllCategories(allCategories_);
    // 1 even when no row was added; 0 only without a collection, with rows left empty.
    return 1;
}

bool CContactStore::RowOf(CEOID oid, int layout, CContactRow* row) const {
    IContact* item = Find(oid);
    if (!item) return false;
    const bool listed = MakeRow(item, layout, row);
    item->Release();
    return listed;
}

int CContactStore::LoadContact(CEOID oid) {
    IContact* item = Find(oid);
    if (!item) return 0;
    // Notes, every text and both dates are replaced; the edit copies keep what they held.
    record_.Notes = CString(pim::ReadNotes(item));
    for (const TextField& f : kTextFields) record_.*f.field = GetText(item, f.get);
    for (const DateField& f : kDateFields) {
        DATE date = 0;
        (item->*f.get)(&date);
        FILETIME ft{};
        pim::DateToFileTime(date, &ft);
        record_.*f.field = ft;
    }
    item->Release();
    return 1;
}

int CContactStore::LoadPhoneNumbers(CEOID oid) {
    IContact* item = Find(oid);
    if (!item) return 0;
    // Only the seven phone fields change; the rest of the record stays as it was.
    for (size_t i = 0; i < std::size(kPhoneGets); ++i) record_.*kPhoneFields[i] = GetText(item, kPhoneGets[i]);
    item->Release();
    return 1;
}

int CContactStore::WriteFields(IContact* item) {
    // Writes the record as it stands, no-date values included; saving is left to the caller.
    for (const TextField& f : kTextFields) PutText(item, f.put, record_.*f.field);
    PutText(item, &IContact::put_Body, record_.Notes);
    for (const DateField& f : kDateFields) {
        DATE date = 0;
        pim::FileTimeToDate(record_.*f.field, &date);
        (item->*f.put)(date);
    }
    return 1;
}

int CContactStore::AddContact() {
    if (!app_ || !items_) return 0;
    IContact* item = CreateContactItem(app_);
    if (!item) {
        Show(IDS_CREATE_FAILED);
        return 0;
    }
    WriteFields(item);
    const HRESULT saved = item->Save();
    item->Release();
    if (FAILED(saved)) {
        Show(IDS_COMMIT_FAILED);
        return 0;
    }
    return 1;
}

int CContactStore::CommitContact(CEOID oid) {
    IContact* item = Find(oid);
    if (!item) return 0;
    WriteFields(item);
    const HRESULT saved = item->Save();
    item->Release();
    if (FAILED(saved)) {
        Show(u"Failure to commit the Contact");
        return 0;
    }
    return 1;
}

int CContactStore::DeleteContact(CEOID oid) {
    IContact* item = Find(oid);
    if (!item) return 0;
    const HRESULT deleted = item->Delete();
    item->Release();
    if (FAILED(deleted)) {
        Show(u"Failure to delete the Contact");
        return 0;
    }
    return 1;
}

int CContactStore::CopyContact(CEOID oid) {
    IContact* source = Find(oid);
    if (!source || !app_) {
        if (source) source->Release();
        return 0;
    }
    IContact* copy = CreateContactItem(app_);
    if (!copy) {
        source->Release();
        return 0;
    }
    // LoadContact overwrites the frame's record with the source contact, so after a copy the
    // record holds that contact's fields. The source item serves only to confirm the contact
    // exists.
    LoadContact(oid);
    WriteFields(copy);
    copy->Save();
    copy->Release();
    source->Release();
    return 1;
}

int CContactStore::SendContactInfrared(CEOID oid, bool last) {
    if (!app_) return 0;
    IFolder* infrared = nullptr;
    // Without an infrared folder nothing is added or sent, and the call still returns 1.
    if (FAILED(app_->GetDefaultFolder(olFolderInfrared, &infrared)) || !infrared) return 1;
    if (IContact* item = Find(oid)) {
        infrared->AddItemToInfraredFolder(olFolderContacts, item);
        item->Release();
    }
    // Each call adds one contact to the folder and only the call with last set sends it. A failed
    // send shows the platform's reason when there is one, else the fixed message.
    if (last && infrared->SendToInfrared() != S_OK) {
        // The peer and the cause, when the send got that far.
        const std::u16string why = pim::LastSendFailure();
        if (why.empty()) Show(IDS_INFRARED_FAILED);
        else AfxMessageBox(why.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    infrared->Release();
    return 1;
}

}  // namespace addrix
