#include "platform/stores/vcard.h"

#include <algorithm>
#include <cstring>

#include "platform/base/text.h"

namespace vcard {
namespace {

using pim::ContactText;
using pim::ContactValues;
using vformat::ContentLine;

// What kind of telephone a TEL line is, from its types.
enum class TelKind { Work, Home, Mobile, Pager, Car, WorkFax, HomeFax, Assistant, Radio, Plain };

struct TelRow {
    ContactText field;
    TelKind kind;
    const char* types;  // written, comma-separated
};
// In order: a kind's second row takes what its first cannot.
constexpr TelRow kTelRows[] = {
    {pim::kWorkTel1, TelKind::Work, "WORK,VOICE"},    {pim::kWorkTel2, TelKind::Work, "WORK,VOICE"},
    {pim::kHomeTel1, TelKind::Home, "HOME,VOICE"},    {pim::kHomeTel2, TelKind::Home, "HOME,VOICE"},
    {pim::kMobileTel, TelKind::Mobile, "CELL,VOICE"}, {pim::kPagerTel, TelKind::Pager, "PAGER"},
    {pim::kCarTel, TelKind::Car, "CAR,VOICE"},        {pim::kWorkFax, TelKind::WorkFax, "WORK,FAX"},
    {pim::kHomeFax, TelKind::HomeFax, "HOME,FAX"},    {pim::kAssistantTel, TelKind::Assistant, "X-ASSISTANT"},
    {pim::kRadioTel, TelKind::Radio, "X-RADIO"},
};

TelKind KindOf(const ContentLine& line) {
    if (line.HasType("FAX")) return line.HasType("HOME") ? TelKind::HomeFax : TelKind::WorkFax;
    if (line.HasType("CELL")) return TelKind::Mobile;
    if (line.HasType("PAGER")) return TelKind::Pager;
    if (line.HasType("CAR")) return TelKind::Car;
    if (line.HasType("X-ASSISTANT") || line.HasType("ASSISTANT")) return TelKind::Assistant;
    if (line.HasType("X-RADIO") || line.HasType("RADIO")) return TelKind::Radio;
    if (line.HasType("HOME")) return TelKind::Home;
    if (line.HasType("WORK")) return TelKind::Work;
    return TelKind::Plain;
}

// The rows a kind may fill, in order: a telephone without a kind takes the
// first free voice row.
bool Fits(TelKind row, TelKind wanted) {
    if (wanted == TelKind::Plain) return row == TelKind::Home || row == TelKind::Work;
    return row == wanted;
}

struct AddressRow {
    ContactText street, city, state, zip, country;
    const char* type;  // written; nullptr for the other address
};
constexpr AddressRow kAddressRows[] = {
    {pim::kWorkStreet, pim::kWorkCity, pim::kWorkState, pim::kWorkZip, pim::kWorkCountry, "WORK"},
    {pim::kHomeStreet, pim::kHomeCity, pim::kHomeState, pim::kHomeZip, pim::kHomeCountry, "HOME"},
    {pim::kOtherStreet, pim::kOtherCity, pim::kOtherState, pim::kOtherZip, pim::kOtherCountry, nullptr},
};

// Plain texts with a property each (written and read alike).
struct TextRow {
    ContactText field;
    const char* name;        // written
    const char* aliases[3];  // also read
};
constexpr TextRow kTextRows[] = {
    {pim::kJobTitle, "TITLE", {}},
    {pim::kOfficeLocation, "X-OFFICE-LOCATION", {}},
    {pim::kAssistant, "X-ASSISTANT", {"X-EVOLUTION-ASSISTANT", "X-KADDRESSBOOK-X-ASSISTANTSNAME", "X-MS-ASSISTANT"}},
    {pim::kSpouse, "X-SPOUSE", {"X-EVOLUTION-SPOUSE", "X-KADDRESSBOOK-X-SPOUSENAME", "X-MS-SPOUSE"}},
    {pim::kChildren, "X-CHILDREN", {"X-MS-CHILD", nullptr, nullptr}},
};

std::u16string U16(std::string_view s) { return Utf8ToUtf16(s); }
std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

std::string Trim(std::string s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

// Parts of a plain text at every separator.
std::vector<std::string> Split(const std::string& s, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(separator, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// The value is `word` in any case, blanks around it allowed.
bool IsWord(const std::string& value, std::string_view word) {
    const std::string t = Trim(value);
    return t.size() == word.size() &&
           std::equal(t.begin(), t.end(), word.begin(), [](char a, char b) { return (a & ~0x20) == b; });
}

// "1980-05-17", "19800517", either followed by a time: the date. A date
// without a year ("--0517") or any other text is none.
bool ParseDate(std::string_view s, DATE* out) {
    auto digits = [&](size_t at, size_t n, int* v) {
        if (at + n > s.size()) return false;
        *v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            *v = *v * 10 + (s[i] - '0');
        }
        return true;
    };
    pim::CivilTime c;
    size_t end = 0;
    if (digits(0, 4, &c.year) && s.size() >= 10 && s[4] == '-' && s[7] == '-' && digits(5, 2, &c.month) &&
        digits(8, 2, &c.day))
        end = 10;
    else if (digits(0, 4, &c.year) && digits(4, 2, &c.month) && digits(6, 2, &c.day)) end = 8;
    else return false;
    if (end < s.size() && s[end] != 'T') return false;
    return pim::FromCivil(c, out);
}

std::string DateText(DATE d, Version version) {
    pim::CivilTime c;
    if (!pim::ToCivil(d, &c)) return {};
    char buf[16];
    snprintf(buf, sizeof buf, version == Version::V21 ? "%04d%02d%02d" : "%04d-%02d-%02d", c.year, c.month, c.day);
    return buf;
}

// Reads one card's lines into a contact, counting what it cannot hold.
class CardReader {
public:
    CardReader(ReadResult* result, bool v21) : result_(result), v21_(v21) {}

    // Reads a line; the fields it fed are marked in *fields.
    void Take(const ContentLine& line, uint64_t* fields) {
        mark_ = fields;
        const std::string& n = line.name;
        if (n == "VERSION" || n == "PRODID" || n == "REV" || n == "KIND") return;
        if (line.binary) return Skip(n);
        if (n == "N") return TakeName(line);
        if (n == "FN") {
            fn_ = Text(line);
            fnMark_ = fields;
            return;
        }
        if (n == "ORG") return TakeOrganisation(line);
        if (n == "TEL") return TakeTelephone(line);
        if (n == "EMAIL") return TakeInOrder(line, {pim::kEmail1, pim::kEmail2, pim::kEmail3});
        if (n == "URL") return TakeInOrder(line, {pim::kWebPage});
        if (n == "ADR") return TakeAddress(line);
        if (n == "BDAY") return TakeDate(line, &c_.birthday);
        if (n == "ANNIVERSARY" || n == "X-ANNIVERSARY" || n == "X-EVOLUTION-ANNIVERSARY" || n == "X-MS-ANNIVERSARY")
            return TakeDate(line, &c_.anniversary);
        if (n == "CATEGORIES") return TakeCategories(line);
        if (n == "NOTE") return Single(line, &c_.body);
        if (n == "RELATED") return TakeRelated(line);
        if (n == "UID") {
            const std::u16string uid = Text(line);
            if (!c_.uid.empty() || !pim::UsableUid(uid)) return Skip(n);
            c_.uid = uid;
            *mark_ |= pim::Bit(pim::kContactUidBit);
            return;
        }
        for (const TextRow& row : kTextRows) {
            bool match = n == row.name;
            for (const char* alias : row.aliases) match = match || (alias && n == alias);
            if (match) return Single(line, &c_[row.field]);
        }
        Skip(n);
    }

    // The contact, its name from FN when the card had no N.
    ContactValues Finish() {
        const bool named =
            std::any_of(std::begin(kNameParts), std::end(kNameParts), [&](ContactText t) { return !c_[t].empty(); });
        // An FN that only repeats the company or the first e-mail (as Write gives a contact without a
        // name) is no name.
        if (!named && !fn_.empty() && fn_ != c_[pim::kCompany] && fn_ != c_[pim::kEmail1]) {
            c_[pim::kFirstName] = fn_;
            *fnMark_ |= pim::Bit(pim::kFirstName);
        }
        return std::move(c_);
    }

private:
    static constexpr ContactText kNameParts[] = {pim::kLastName, pim::kFirstName, pim::kMiddleName, pim::kTitle,
                                                 pim::kSuffix};

    std::u16string Text(const ContentLine& line) const {
        return U16(v21_ && line.value.find('\\') == std::string::npos ? line.value : vformat::Unescape(line.value));
    }

    // Marks the field `f` (a text of c_, or its body) as fed by the line.
    void Held(const std::u16string* f) {
        *mark_ |= pim::Bit(f == &c_.body ? int(pim::kBodyBit) : int(f - c_.texts.data()));
    }
    void Held(ContactText t) { *mark_ |= pim::Bit(int(t)); }

    void Skip(const std::string& name) {
        ++result_->skipped;
        auto& names = result_->skippedNames;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }

    // A field that holds one value: a second is left out.
    void Single(const ContentLine& line, std::u16string* field) {
        if (!field->empty()) return Skip(line.name);
        *field = Text(line);
        Held(field);
    }

    void TakeName(const ContentLine& line) {
        if (haveName_) return Skip(line.name);
        haveName_ = true;
        const std::vector<std::string> parts = vformat::SplitEscaped(line.value, ';');
        // Family; given; additional; prefix; suffix.
        static constexpr ContactText kOrder[] = {pim::kLastName, pim::kFirstName, pim::kMiddleName, pim::kTitle,
                                                 pim::kSuffix};
        for (size_t i = 0; i < parts.size() && i < std::size(kOrder); ++i) c_[kOrder[i]] = U16(parts[i]);
        for (ContactText t : kOrder) Held(t);
        if (parts.size() > std::size(kOrder) && std::any_of(parts.begin() + std::size(kOrder), parts.end(),
                                                            [](const std::string& p) { return !p.empty(); }))
            Skip(line.name);
    }

    void TakeOrganisation(const ContentLine& line) {
        if (!c_[pim::kCompany].empty() || !c_[pim::kDepartment].empty()) return Skip(line.name);
        std::vector<std::string> parts = vformat::SplitEscaped(line.value, ';');
        c_[pim::kCompany] = U16(parts[0]);
        std::string units;
        for (size_t i = 1; i < parts.size(); ++i) {
            if (parts[i].empty()) continue;
            if (!units.empty()) units += ", ";
            units += parts[i];
        }
        c_[pim::kDepartment] = U16(units);
        Held(pim::kCompany);
        Held(pim::kDepartment);
    }

    void TakeTelephone(const ContentLine& line) {
        std::string number = vformat::Unescape(line.value);
        // A 4.0 URI; a scheme given twice goes too, or the number read back
        // from what we write would differ from the one read here.
        while (number.rfind("tel:", 0) == 0) number.erase(0, 4);
        const TelKind kind = KindOf(line);
        for (const TelRow& row : kTelRows) {
            if (!Fits(row.kind, kind) || !c_[row.field].empty()) continue;
            c_[row.field] = U16(number);
            Held(row.field);
            return;
        }
        Skip(line.name);
    }

    void TakeInOrder(const ContentLine& line, std::initializer_list<ContactText> fields) {
        const std::u16string value = Text(line);
        for (ContactText f : fields) {
            if (!c_[f].empty()) continue;
            c_[f] = value;
            Held(f);
            return;
        }
        Skip(line.name);
    }

    void TakeAddress(const ContentLine& line) {
        const AddressRow* row = &kAddressRows[2];
        if (line.HasType("WORK")) row = &kAddressRows[0];
        else if (line.HasType("HOME")) row = &kAddressRows[1];
        const ContactText fields[] = {row->street, row->city, row->state, row->zip, row->country};
        if (std::any_of(std::begin(fields), std::end(fields), [&](ContactText f) { return !c_[f].empty(); }))
            return Skip(line.name);
        std::vector<std::string> parts = vformat::SplitEscaped(line.value, ';');
        parts.resize(std::max<size_t>(parts.size(), 7));
        // Post office box; extended address; street: the store's one street text holds all three, a line each.
        std::string street;
        for (size_t i = 0; i < 3; ++i) {
            if (parts[i].empty()) continue;
            if (!street.empty()) street += '\n';
            street += parts[i];
        }
        c_[row->street] = U16(street);
        for (size_t i = 1; i < 5; ++i) c_[fields[i]] = U16(parts[i + 2]);
        for (ContactText f : fields) Held(f);
    }

    void TakeDate(const ContentLine& line, DATE* field) {
        DATE d = 0;
        if (*field != poom::NoDate() || !ParseDate(Trim(line.value), &d)) return Skip(line.name);
        *field = d;
        *mark_ |= pim::Bit(field == &c_.birthday ? pim::kBirthdayBit : pim::kAnniversaryBit);
    }

    void TakeCategories(const ContentLine& line) {
        std::u16string& field = c_[pim::kCategories];
        Held(pim::kCategories);
        // Commas part the names (2.1 writers use semicolons too); a name cannot hold the store's separator.
        std::vector<std::string> names;
        if (v21_) {
            for (const std::string& group : vformat::SplitEscaped(line.value, ';'))
                for (const std::string& name : Split(group, ',')) names.push_back(name);
        } else {
            names = vformat::SplitEscaped(line.value, ',');
        }
        for (const std::string& escapedComma : names) {
            // A name cannot hold the store's separator: "a\, b" is two names there.
            for (const std::string& name : Split(escapedComma, ',')) {
                const std::string trimmed = Trim(name);
                if (trimmed.empty()) continue;
                if (!field.empty()) field += u',';
                field += U16(trimmed);
            }
        }
    }

    void TakeRelated(const ContentLine& line) {
        const bool text = line.ParamValues("VALUE").size() == 1 && line.ParamValues("VALUE")[0] == "text";
        if (text && line.HasType("spouse")) return Single(line, &c_[pim::kSpouse]);
        if (text && line.HasType("child")) {
            std::u16string& children = c_[pim::kChildren];
            if (!children.empty()) children += u", ";
            children += Text(line);
            Held(pim::kChildren);
            return;
        }
        Skip(line.name);
    }

    ReadResult* result_;
    bool v21_;
    ContactValues c_;
    uint64_t* mark_ = nullptr;    // the fields of the line being read
    uint64_t* fnMark_ = nullptr;  // those of the FN line
    std::u16string fn_;
    bool haveName_ = false;
};

// The line's name and its 2.1 or 3.0 types.
std::string TypeParams(const char* types, Version version) {
    if (!types || !*types) return {};
    if (version == Version::V30) return std::string(";TYPE=") + types;
    std::string out;
    for (const char* p = types; *p;) {
        const char* comma = strchr(p, ',');
        const size_t n = comma ? size_t(comma - p) : strlen(p);
        out += ';';
        out.append(p, n);
        p += n + (comma ? 1 : 0);
    }
    return out;
}

// The lines of one card, its BEGIN and END left out, as a contact.
// `marks`, when given, gets the fields each line fed.
void TakeCard(const std::vector<ContentLine>& lines, size_t count, bool v21, ReadResult* result, uint64_t* marks) {
    CardReader card(result, v21);
    uint64_t none = 0;
    for (size_t k = 0; k < count; ++k) {
        if (lines[k].name == "BEGIN") {
            // A card inside a card (a 2.1 AGENT): left out whole.
            int nested = 0;
            for (; k < count; ++k) {
                if (lines[k].name == "BEGIN") ++nested;
                if (lines[k].name == "END" && --nested == 0) break;
            }
            card.Take(ContentLine{0, {}, "AGENT", {}, {}, true}, &none);
            continue;
        }
        card.Take(lines[k], marks ? &marks[k] : &none);
    }
    result->contacts.push_back(card.Finish());
}

// How many cards the text holds, near enough to make room for them at once.
size_t CardsIn(std::string_view text) {
    auto is = [&](size_t at, char upper) { return (text[at] & ~0x20) == upper; };
    size_t n = 0;
    for (size_t at = text.find(':'); at != std::string_view::npos; at = text.find(':', at + 1))
        if (at >= 3 && is(at - 3, 'E') && is(at - 2, 'N') && is(at - 1, 'D')) ++n;
    return n;
}

}  // namespace

bool Read(std::string_view text, ReadResult* out, vformat::ReadError* error, std::vector<CardSpan>* spans) {
    if (spans) spans->clear();
    *out = {};
    ReadResult result;
    result.contacts.reserve(CardsIn(text));  // a contact's values are large to move again
    // The lines are checked one at a time and a card's are kept until its
    // end: a large file is never held as lines whole. Where the cards do not
    // stand as cards is told only when every line is well formed.
    vformat::LineReader lines(text);
    std::vector<ContentLine> card;  // the lines of the card being read, their room kept for the next
    std::vector<LineSpan> where;    // with spans: where they lie
    std::vector<uint64_t> marks;
    size_t count = 0;
    int cardLine = 0;  // the line of the card's BEGIN, 0 outside a card
    int depth = 0;
    bool v21 = false;
    vformat::ReadError wrong;
    for (;;) {
        if (count == card.size()) card.emplace_back();
        ContentLine& l = card[count];
        if (!lines.Next(&l, error)) break;
        if (!wrong.what.empty()) continue;
        result.recoded += l.recoded;
        if (spans) where.push_back({lines.begin(), lines.end(), l.name, 0});
        if (cardLine == 0) {
            if (l.name != "BEGIN" || !IsWord(l.value, "VCARD")) wrong = {l.lineNumber, "a line outside a card"};
            cardLine = l.lineNumber;
            depth = 0;
            v21 = false;
            continue;
        }
        if (l.name == "BEGIN") ++depth;
        if (l.name == "END" && depth-- == 0) {
            if (spans) marks.assign(count, 0);
            TakeCard(card, count, v21, &result, spans ? marks.data() : nullptr);
            if (spans) {
                // The card's lines lie after its BEGIN, in order.
                for (size_t k = 0; k < count; ++k) where[k + 1].fields = marks[k];
                spans->push_back({where.front().begin, where.back().end, v21, std::move(where)});
                where.clear();
            }
            count = 0;
            cardLine = 0;
            continue;
        }
        if (l.name == "VERSION" && depth == 0) {
            // The card's version: a 2.1 card escapes only semicolons.
            const std::string v = Trim(l.value);
            if (v != "2.1" && v != "3.0" && v != "4.0") wrong = {l.lineNumber, "an unknown vCard version"};
            v21 = v == "2.1";
        }
        ++count;
    }
    if (lines.broken()) {
        if (spans) spans->clear();
        return false;
    }
    if (wrong.what.empty() && cardLine != 0) wrong = {cardLine, "a card that is never ended"};
    if (wrong.what.empty() && result.contacts.empty()) wrong = {1, "no card"};
    if (!wrong.what.empty()) {
        *error = std::move(wrong);
        if (spans) spans->clear();
        return false;
    }
    *out = std::move(result);
    return true;
}

std::string Write(const ContactValues& c, Version version) {
    const bool v21 = version == Version::V21;
    vformat::Writer w(v21);
    auto esc = [&](std::u16string_view s) { return v21 ? vformat::Escape21(U8(s)) : vformat::Escape(U8(s)); };
    w.Line("BEGIN", "", "VCARD");
    w.Line("VERSION", "", v21 ? "2.1" : "3.0");
    if (!c.uid.empty()) w.Line("UID", "", esc(c.uid));
    w.Line("N", "",
           esc(c[pim::kLastName]) + ";" + esc(c[pim::kFirstName]) + ";" + esc(c[pim::kMiddleName]) + ";" +
               esc(c[pim::kTitle]) + ";" + esc(c[pim::kSuffix]));
    // The formatted name: the name's parts in reading order, else the company or the first e-mail.
    std::u16string fn;
    for (ContactText t : {pim::kTitle, pim::kFirstName, pim::kMiddleName, pim::kLastName, pim::kSuffix}) {
        if (c[t].empty()) continue;
        if (!fn.empty()) fn += u' ';
        fn += c[t];
    }
    if (fn.empty()) fn = !c[pim::kCompany].empty() ? c[pim::kCompany] : c[pim::kEmail1];
    w.Line("FN", "", esc(fn));
    if (!c[pim::kCompany].empty() || !c[pim::kDepartment].empty())
        w.Line("ORG", "", esc(c[pim::kCompany]) + (c[pim::kDepartment].empty() ? "" : ";" + esc(c[pim::kDepartment])));
    for (const TextRow& row : kTextRows)
        if (!c[row.field].empty()) w.Line(row.name, "", esc(c[row.field]));
    for (const TelRow& row : kTelRows)
        if (!c[row.field].empty()) w.Line("TEL", TypeParams(row.types, version), esc(c[row.field]));
    for (ContactText t : {pim::kEmail1, pim::kEmail2, pim::kEmail3})
        if (!c[t].empty()) w.Line("EMAIL", TypeParams("INTERNET", version), esc(c[t]));
    if (!c[pim::kWebPage].empty()) w.Line("URL", "", esc(c[pim::kWebPage]));
    for (const AddressRow& row : kAddressRows) {
        const ContactText fields[] = {row.street, row.city, row.state, row.zip, row.country};
        if (std::all_of(std::begin(fields), std::end(fields), [&](ContactText f) { return c[f].empty(); })) continue;
        std::string value = ";;";
        for (size_t i = 0; i < 5; ++i) value += (i ? ";" : "") + esc(c[fields[i]]);
        w.Line("ADR", TypeParams(row.type, version), value);
    }
    if (const std::string d = DateText(c.birthday, version); !d.empty()) w.Line("BDAY", "", d);
    if (const std::string d = DateText(c.anniversary, version); !d.empty()) w.Line("X-ANNIVERSARY", "", d);
    if (!c[pim::kCategories].empty()) {
        std::string value;
        for (const std::string& name : Split(U8(c[pim::kCategories]), ',')) {
            const std::string one = Trim(name);
            if (!one.empty())
                value += (value.empty() ? "" : ",") + (v21 ? vformat::Escape21(one) : vformat::Escape(one));
        }
        if (!value.empty()) w.Line("CATEGORIES", "", value);
    }
    if (!c.body.empty()) w.Line("NOTE", "", esc(c.body));
    w.Line("END", "", "VCARD");
    return std::move(w.text());
}

}  // namespace vcard
