// ContactFields: the one contact the program works on. The frame owns one
// instance; the store fills it from a contact item and writes it back, the
// card shows it, the editor and the composite dialog change its edit copies.
//
// Three groups: the live fields (the texts of POOM_CONTACT_TEXTS, the notes
// and two dates, as last loaded, typed or composed); the edit copies of the
// composite parts and of the categories, which the editor works on until
// the contact is saved;
// and, kept by the frame, the configured country that a cleared record puts
// into its three address countries.
#pragma once
#include <array>

#include "platform/classlib/cstring.h"
#include "platform/kernel/timeconv.h"
#include "platform/stores/poom_fields.h"

namespace addrix {

struct ContactFields {
    // Live texts, in the order of the editor's rows.
    CString Title, FirstName, MiddleName, LastName, Suffix;
    CString JobTitle, Department, Company;
    CString WorkTel1, WorkTel2, HomeTel1, HomeTel2, MobileTel, PagerTel, CarTel, WorkFax, HomeFax, AssistantTel,
        RadioTel;
    CString Email1, Email2, Email3, WebPage;
    CString WorkStreet, WorkCity, WorkState, WorkZip, WorkCountry;
    CString OfficeLocation;
    CString HomeStreet, HomeCity, HomeState, HomeZip, HomeCountry;
    CString OtherStreet, OtherCity, OtherState, OtherZip, OtherCountry;
    CString Categories;  // names as the store gives them, comma-separated
    CString Assistant;
    FILETIME Birthday{}, Anniversary{};
    CString Spouse, Children;
    CString Notes;  // plain text, lines ended by CR LF

    // Edit copies of the composite parts, and of the categories.
    CString EditTitle, EditFirstName, EditMiddleName, EditLastName, EditSuffix;
    CString EditWorkStreet, EditWorkCity, EditWorkState, EditWorkZip, EditWorkCountry;
    CString EditHomeStreet, EditHomeCity, EditHomeState, EditHomeZip, EditHomeCountry;
    CString EditOtherStreet, EditOtherCity, EditOtherState, EditOtherZip, EditOtherCountry;
    CString EditCategories;
};

// One live text field and the edit copy that stands for it in the editor
// (none for plain texts); the tables below are the one list of the record.
struct CompositePart {
    CString ContactFields::*live;
    CString ContactFields::*edit;
};

// The composite parts: name, then work, home and other address.
extern const std::array<CompositePart, 20> kCompositeParts;

// The five parts of one composite row, live and edited.
using CompositeParts = std::array<CompositePart, 5>;
extern const CompositeParts kNameParts, kWorkAddressParts, kHomeAddressParts, kOtherAddressParts;

// Joins parts: each part after the first is preceded by one blank when the
// part before it is not empty. An empty first part gives no leading blank;
// a filled part followed only by empty ones leaves one trailing blank.
CString JoinParts(std::initializer_list<const CString*> parts);

// First, middle and last name joined; street, city, state and zip joined
// (the country is never part of an address).
CString ComposeFullName(const ContactFields& c);
CString ComposeWorkAddress(const ContactFields& c);
CString ComposeHomeAddress(const ContactFields& c);
CString ComposeOtherAddress(const ContactFields& c);

// Every text and edit copy emptied, the three address countries := country,
// both dates no date.
void ClearContactFields(ContactFields& c, const CString& country);

// The live text field a stored text id (poom::kContactTitle, ...) names;
// null for an id that is no contact text. The store's ids, the record's
// fields and the editor's rows all meet in POOM_CONTACT_TEXTS.
CString ContactFields::*TextFieldOfId(WORD id);

// The editor's rows, in their order on the screen. A row is not stored:
// inserting one shifts no saved field (its label has an id of its own).
enum EditorRow : int {
    // clang-format off
    kRowName, kRowJobTitle, kRowDepartment, kRowCompany, kRowWorkTel1, kRowWorkTel2, kRowHomeTel1, kRowHomeTel2,
    kRowMobileTel, kRowPagerTel, kRowCarTel, kRowWorkFax, kRowHomeFax, kRowAssistantTel, kRowRadioTel, kRowEmail1,
    kRowEmail2, kRowEmail3, kRowWebPage, kRowWorkAddress, kRowOfficeLocation, kRowHomeAddress, kRowOtherAddress,
    kRowCategories, kRowAssistant, kRowBirthday, kRowAnniversary, kRowSpouse, kRowChildren,
    // clang-format on
    kEditorRows
};

// What a row shows: one text, a composite (name or address, edited in the
// composite dialog), the categories (edited in the picker) or a date.
enum class RowKind { Text, Composite, Categories, Date };

// One row of the editor: its label, its kind and what it shows. Read from
// one table.
struct EditorRowInfo {
    EditorRow row;
    UINT label;  // string id (IDS_LABEL_...)
    RowKind kind;
    WORD text = 0;                                       // Text: the stored id of the text
    CString (*compose)(const ContactFields&) = nullptr;  // Composite: its shown value
    FILETIME ContactFields::*date = nullptr;             // Date: the live date
};
const EditorRowInfo& EditorRowAt(int row);

// What the editor shows when it closes: the value text of each of its
// rows (the dates as yyyy-MM-dd) and the notes page.
struct EditorValues {
    std::array<CString, kEditorRows> rows;
    CString notes;
};

// True at the first difference between the editor and the live fields,
// texts compared exactly; an empty date row counts as unchanged.
bool IsContactModified(const ContactFields& c, const EditorValues& editor);

// The live field a text row of the editor shows; null for the composite,
// categories and date rows.
CString ContactFields::*TextRowField(int row);

// Empties the edit copies.
void ClearEditCopies(ContactFields& c);

// The saving step: each composite part := its edit copy; Categories :=
// EditCategories, even when it is empty, so that clearing every category
// is kept.
void ApplyEditCopies(ContactFields& c);

}  // namespace addrix
