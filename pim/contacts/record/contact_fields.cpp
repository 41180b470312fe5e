/*
 * Builds the record's fixed tables and the operations on ContactFields that the editor, the card
 * and the store share. Rows lead through EditorRowAt to member pointers on the record. Editing
 * works on the edit copies: ClearEditCopies empties them and ApplyEditCopies moves them into the
 * live fields. IsContactModified compares what the editor shows with the live fields. Compile-time
 * checks tie every text row to an entry of the POOM_CONTACT_TEXTS list.
 */
#include "pim/contacts/record/contact_fields.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "pim/contacts/record/contact_dates.h"
#include "pim/contacts/res/ids.h"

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

// Concatenates the four groups, name first, then work, home and other address, into 4 × 5 = 20
// parts. CompositeParts fixes each group at five, which is what makes 20 the right size.
const std::array<CompositePart, 20> kCompositeParts = [] {
    std::array<CompositePart, 20> all{};
    size_t i = 0;
    for (const CompositeParts* group : {&kNameParts, &kWorkAddressParts, &kHomeAddressParts, &kOtherAddressParts})
        for (const CompositePart& p : *group) all[i++] = p;
    return all;
}();

// The blank depends on the part before the one being added. For {"Ann", "", "Lee"} the text is
// "Ann " after the empty middle, and no second blank follows, so the result is "Ann Lee". For {"",
// "Lee"} the result is "Lee".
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

// Covers all twenty edit copies, the three edit countries included, plus the categories' copy.
void ClearEditCopies(ContactFields& c) {
    for (const CompositePart& p : kCompositeParts) (c.*p.edit).Empty();
    c.EditCategories.Empty();
}

// The no-date value is taken first, then the whole record is value-reset, edit copies and notes
// included. The reset leaves both dates at a zero FILETIME, so they are set to the store's no-date
// afterwards.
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

struct TextOfId {
    WORD id;
    CString ContactFields::*field;
};
// Pairs each stored text id with its live field by expanding POOM_CONTACT_TEXTS. The store expands
// the same list for its properties, so a text added there reaches the ids, the record and the
// store together.
constexpr TextOfId kTexts[] = {
#define ADDRIX_TEXT_OF_ID(Name, id) {poom::kContact##Name, &F::Name},
    POOM_CONTACT_TEXTS(ADDRIX_TEXT_OF_ID)
#undef ADDRIX_TEXT_OF_ID
};

using K = RowKind;
using namespace poom;
// Must list the rows in EditorRow order; the static checks below stop the build when the count, an
// index, a label or a text id is off. Composite rows carry a compose function, date rows the live
// FILETIME and text rows the stored id.
constexpr EditorRowInfo kRows[] = {
    {kRowName, IDS_LABEL_NAME, K::Composite, 0, &ComposeFullName},
    {kRowJobTitle, IDS_LABEL_JOB_TITLE, K::Text, kContactJobTitle},
    {kRowDepartment, IDS_LABEL_DEPARTMENT, K::Text, kContactDepartment},
    {kRowCompany, IDS_LABEL_COMPANY, K::Text, kContactCompany},
    {kRowWorkTel1, IDS_LABEL_WORK_TEL1, K::Text, kContactWorkTel1},
    {kRowWorkTel2, IDS_LABEL_WORK_TEL2, K::Text, kContactWorkTel2},
    {kRowHomeTel1, IDS_LABEL_HOME_TEL1, K::Text, kContactHomeTel1},
    {kRowHomeTel2, IDS_LABEL_HOME_TEL2, K::Text, kContactHomeTel2},
    {kRowMobileTel, IDS_LABEL_MOBILE_TEL, K::Text, kContactMobileTel},
    {kRowPagerTel, IDS_LABEL_PAGER_TEL, K::Text, kContactPagerTel},
    {kRowCarTel, IDS_LABEL_CAR_TEL, K::Text, kContactCarTel},
    {kRowWorkFax, IDS_LABEL_WORK_FAX, K::Text, kContactWorkFax},
    {kRowHomeFax, IDS_LABEL_HOME_FAX, K::Text, kContactHomeFax},
    {kRowAssistantTel, IDS_LABEL_ASSISTANT_TEL, K::Text, kContactAssistantTel},
    {kRowRadioTel, IDS_LABEL_RADIO_TEL, K::Text, kContactRadioTel},
    {kRowEmail1, IDS_LABEL_EMAIL1, K::Text, kContactEmail1},
    {kRowEmail2, IDS_LABEL_EMAIL2, K::Text, kContactEmail2},
    {kRowEmail3, IDS_LABEL_EMAIL3, K::Text, kContactEmail3},
    {kRowWebPage, IDS_LABEL_WEB_PAGE, K::Text, kContactWebPage},
    {kRowWorkAddress, IDS_LABEL_WORK_ADDRESS, K::Composite, 0, &ComposeWorkAddress},
    {kRowOfficeLocation, IDS_LABEL_OFFICE_LOCATION, K::Text, kContactOfficeLocation},
    {kRowHomeAddress, IDS_LABEL_HOME_ADDRESS, K::Composite, 0, &ComposeHomeAddress},
    {kRowOtherAddress, IDS_LABEL_OTHER_ADDRESS, K::Composite, 0, &ComposeOtherAddress},
    {kRowCategories, IDS_LABEL_CATEGORIES, K::Categories},
    {kRowAssistant, IDS_LABEL_ASSISTANT, K::Text, kContactAssistant},
    {kRowBirthday, IDS_LABEL_BIRTHDAY, K::Date, 0, nullptr, &F::Birthday},
    {kRowAnniversary, IDS_LABEL_ANNIVERSARY, K::Date, 0, nullptr, &F::Anniversary},
    {kRowSpouse, IDS_LABEL_SPOUSE, K::Text, kContactSpouse},
    {kRowChildren, IDS_LABEL_CHILDREN, K::Text, kContactChildren},
};
static_assert(std::size(kRows) == kEditorRows);

// Each row at its own place with a label of its own, and each text row
// naming one of the texts.
constexpr bool RowsAreWellFormed() {
    // Runs at compile time. Each row's index must equal its position and its label must differ
    // from every earlier label. A text row's id must appear in kTexts, which is what guarantees
    // TextRowField a field for every text row.
    for (int row = 0; row < kEditorRows; ++row) {
        const EditorRowInfo& info = kRows[row];
        if (info.row != row) return false;
        for (int other = 0; other < row; ++other)
            if (kRows[other].label == info.label) return false;
        if (info.kind == K::Text &&
            std::none_of(std::begin(kTexts), std::end(kTexts), [&](const TextOfId& t) { return t.id == info.text; }))
            return false;
    }
    return true;
}
static_assert(RowsAreWellFormed());

// Only year, month and day are compared, so the time of day is ignored: a live 1990-05-17 14:30
// against the row "1990-05-17" counts as unchanged. An empty row is unchanged whatever the live
// date.
bool DateChanged(const FILETIME& live, const CString& row) {
    if (row.IsEmpty()) return false;
    SYSTEMTIME st{};
    FileTimeToSystemTime(&live, &st);
    const SYSTEMTIME shown = DateFields(row);
    return st.wYear != shown.wYear || st.wMonth != shown.wMonth || st.wDay != shown.wDay;
}

}  // namespace

// Linear search over kTexts; null for an id not in the list.
CString ContactFields::*TextFieldOfId(WORD id) {
    for (const TextOfId& t : kTexts)
        if (t.id == id) return t.field;
    return nullptr;
}

// row must lie in 0..kEditorRows-1.
const EditorRowInfo& EditorRowAt(int row) {
    assert(row >= 0 && row < kEditorRows);
    return kRows[row];
}

// Never null for a Text row, since RowsAreWellFormed requires its id in kTexts; IsContactModified
// dereferences the result on that basis.
CString ContactFields::*TextRowField(int row) {
    const EditorRowInfo& info = EditorRowAt(row);
    return info.kind == RowKind::Text ? TextFieldOfId(info.text) : nullptr;
}

// Title, suffix and categories are compared through their edit copies because no row shows them.
// Composite rows compare the shown text with the composition of the live parts, so a part that
// does not appear in the composed text cannot mark the row as changed.
bool IsContactModified(const ContactFields& c, const EditorValues& e) {
    // The title and the suffix are no part of the shown name.
    if (c.Title != c.EditTitle || c.Suffix != c.EditSuffix || c.Categories != c.EditCategories) return true;
    for (int row = 0; row < kEditorRows; ++row) {
        const EditorRowInfo& info = EditorRowAt(row);
        const CString& shown = e.rows[size_t(row)];
        switch (info.kind) {
            case RowKind::Text:
                if (shown != c.*TextRowField(row)) return true;
                break;
            case RowKind::Composite:
                if (shown != info.compose(c)) return true;
                break;
            case RowKind::Categories: break;  // compared through the edit copy
            case RowKind::Date:
                if (DateChanged(c.*info.date, shown)) return true;
                break;
        }
    }
    return e.notes != c.Notes;
}

// Copies all twenty parts, countries included, so every edit copy is taken as it stands, empty
// ones too.
void ApplyEditCopies(ContactFields& c) {
    for (const CompositePart& p : kCompositeParts) c.*p.live = c.*p.edit;
    c.Categories = c.EditCategories;
}

}  // namespace addrix
