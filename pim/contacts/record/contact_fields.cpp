#include "pim/contacts/record/contact_fields.h"

#include "pim/contacts/record/contact_dates.h"

namespace addrix {

using F = ContactFields;

const CompositeParts kNameParts{{{&F::Title, &F::EditTitle},
                                 {&F::FirstName, &F::EditFirstName},
                                 {&F::MiddleName, &F::EditMiddleName},
                                 {&F::LastName, &F::EditLastName},
                                 {&F::Suffix, &F::EditSuffix}}};
const CompositeParts kWorkAddressParts{{{&F::WorkStreet, &F::EditWorkStreet},
                                        {&F::WorkCity, &F::EditWorkCity},
                                        {&F::WorkState, &F::EditWorkState},
                                        {&F::WorkZip, &F::EditWorkZip},
                                        {&F::WorkCountry, &F::EditWorkCountry}}};
const CompositeParts kHomeAddressParts{{{&F::HomeStreet, &F::EditHomeStreet},
                                        {&F::HomeCity, &F::EditHomeCity},
                                        {&F::HomeState, &F::EditHomeState},
                                        {&F::HomeZip, &F::EditHomeZip},
                                        {&F::HomeCountry, &F::EditHomeCountry}}};
const CompositeParts kOtherAddressParts{{{&F::OtherStreet, &F::EditOtherStreet},
                                         {&F::OtherCity, &F::EditOtherCity},
                                         {&F::OtherState, &F::EditOtherState},
                                         {&F::OtherZip, &F::EditOtherZip},
                                         {&F::OtherCountry, &F::EditOtherCountry}}};

const std::array<CompositePart, 20> kCompositeParts = [] {
    std::array<CompositePart, 20> all{};
    size_t i = 0;
    for (const CompositeParts* group : {&kNameParts, &kWorkAddressParts, &kHomeAddressParts, &kOtherAddressParts})
        for (const CompositePart& p : *group) all[i++] = p;
    return all;
}();

CString JoinParts(std::initializer_list<const CString*> parts) {
    CString out;
    const CString* previous = nullptr;
    for (const CString* part : parts) {
        if (previous && !previous->IsEmpty()) out += u' ';
        out += *part;
        previous = part;
    }
    return out;
}

CString ComposeFullName(const ContactFields& c) { return JoinParts({&c.FirstName, &c.MiddleName, &c.LastName}); }
CString ComposeWorkAddress(const ContactFields& c) {
    return JoinParts({&c.WorkStreet, &c.WorkCity, &c.WorkState, &c.WorkZip});
}
CString ComposeHomeAddress(const ContactFields& c) {
    return JoinParts({&c.HomeStreet, &c.HomeCity, &c.HomeState, &c.HomeZip});
}
CString ComposeOtherAddress(const ContactFields& c) {
    return JoinParts({&c.OtherStreet, &c.OtherCity, &c.OtherState, &c.OtherZip});
}

void ClearEditCopies(ContactFields& c) {
    for (const CompositePart& p : kCompositeParts) (c.*p.edit).Empty();
    c.EditCategories.Empty();
}

void ClearContactFields(ContactFields& c, const CString& country) {
    const FILETIME noDate = NoDateFileTime();
    c = ContactFields{};
    c.WorkCountry = country;
    c.HomeCountry = country;
    c.OtherCountry = country;
    c.Birthday = noDate;
    c.Anniversary = noDate;
}

namespace {

// The fields of the editor's plain text rows 1 to 18, in row order.
CString ContactFields::*const kTextRows[] = {
    &F::JobTitle, &F::Department, &F::Company,  &F::WorkTel1,     &F::WorkTel2, &F::HomeTel1,
    &F::HomeTel2, &F::MobileTel,  &F::PagerTel, &F::CarTel,       &F::WorkFax,  &F::HomeFax,
    &F::AssistantTel, &F::RadioTel, &F::Email1, &F::Email2,       &F::Email3,   &F::WebPage,
};

bool DateChanged(const FILETIME& live, const CString& row) {
    if (row.IsEmpty()) return false;
    SYSTEMTIME st{};
    FileTimeToSystemTime(&live, &st);
    const SYSTEMTIME shown = DateFields(row);
    return st.wYear != shown.wYear || st.wMonth != shown.wMonth || st.wDay != shown.wDay;
}

}  // namespace

CString ContactFields::*TextRowField(int row) {
    if (row >= 1 && row <= int(std::size(kTextRows))) return kTextRows[row - 1];
    switch (row) {
        case 20: return &F::OfficeLocation;
        case 24: return &F::Assistant;
        case 27: return &F::Spouse;
        case 28: return &F::Children;
        default: return nullptr;
    }
}

bool IsContactModified(const ContactFields& c, const EditorValues& e) {
    if (c.Title != c.EditTitle || c.Suffix != c.EditSuffix) return true;
    if (e.rows[0] != ComposeFullName(c)) return true;
    for (size_t i = 0; i < std::size(kTextRows); ++i)
        if (e.rows[i + 1] != c.*kTextRows[i]) return true;
    if (e.rows[19] != ComposeWorkAddress(c) || e.rows[20] != c.OfficeLocation || e.rows[21] != ComposeHomeAddress(c) ||
        e.rows[22] != ComposeOtherAddress(c))
        return true;
    if (c.Categories != c.EditCategories || e.rows[24] != c.Assistant) return true;
    if (DateChanged(c.Birthday, e.rows[25]) || DateChanged(c.Anniversary, e.rows[26])) return true;
    return e.rows[27] != c.Spouse || e.rows[28] != c.Children || e.notes != c.Notes;
}

void ApplyEditCopies(ContactFields& c) {
    for (const CompositePart& p : kCompositeParts) c.*p.live = c.*p.edit;
    c.Categories = c.EditCategories;
}

}  // namespace addrix
