// The vCard codec: what it reads from the three versions, what it refuses,
// round trips through text and through the store, the corpus of other
// producers' cards, and python3-vobject reading what we write.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/base/codepage.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"
#include "platform/stores/tests/poom_support.h"
#include "platform/stores/vcard.h"

namespace stores_test {
namespace {

using pim::ContactValues;
using namespace std::string_view_literals;

// Reads the whole file in binary mode, so CR LF line ends and any bytes outside UTF-8 reach the
// reader exactly as stored.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads text that must parse. On failure it records the reader's error and the whole text, but
// still returns whatever was read, so callers follow with an ASSERT on the contact count.
vcard::ReadResult ReadOk(std::string_view text) {
    vcard::ReadResult r;
    vformat::ReadError e;
    EXPECT_TRUE(vcard::Read(text, &r, &e)) << e.Text() << "\n" << text;
    return r;
}

// UTF-8 lets expected values be plain narrow literals and makes failure messages readable.
std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

// One field read from one card: the table of what each version's forms give.
TEST(VcardRead, FieldsOfEveryVersion) {
    // Each row is one card body with one field to check. The body uses bare LF between its lines,
    // while the wrapper at 310 adds CR LF, so every card mixes both line ends. Rows cover multiple
    // values: a second TEL;TYPE=WORK fills kWorkTel2, and an untyped TEL becomes kWorkTel1. They
    // also cover folding: in "TITLE:Boss\n  of all" only the continuation's first space is
    // dropped, giving "Boss of all".
    struct Case {
        const char* card;  // the lines between BEGIN and END
        pim::ContactText field;
        const char* want;
    } cases[] = {
        {"VERSION:3.0\nN:Doe;John;Q.;Dr.;Jr.", pim::kLastName, "Doe"},
        {"VERSION:3.0\nN:Doe;John;Q.;Dr.;Jr.", pim::kTitle, "Dr."},
        {"VERSION:3.0\nN:Doe;John;Q.;Dr.;Jr.", pim::kSuffix, "Jr."},
        {"VERSION:4.0\nFN:Ann Smith", pim::kFirstName, "Ann Smith"},
        {"VERSION:3.0\nN:A\\;B;C\\,D;;;", pim::kLastName, "A;B"},
        {"VERSION:3.0\nN:A\\;B;C\\,D;;;", pim::kFirstName, "C,D"},
        {"VERSION:3.0\nORG:Acme;Sales;East", pim::kDepartment, "Sales, East"},
        {"VERSION:3.0\nTEL;TYPE=WORK,VOICE:1", pim::kWorkTel1, "1"},
        {"VERSION:3.0\nTEL;TYPE=WORK:1\nTEL;TYPE=WORK:2", pim::kWorkTel2, "2"},
        {"VERSION:2.1\nTEL;HOME;VOICE:5", pim::kHomeTel1, "5"},
        {"VERSION:2.1\nTEL;HOME;FAX:6", pim::kHomeFax, "6"},
        {"VERSION:2.1\nTEL;FAX:7", pim::kWorkFax, "7"},
        {"VERSION:4.0\nTEL;TYPE=\"cell,voice\";VALUE=uri:tel:+1-555", pim::kMobileTel, "+1-555"},
        {"VERSION:4.0\nTEL;TYPE=cell:tel:tel:+1-555", pim::kMobileTel, "+1-555"},
        {"VERSION:4.0\nTEL;TYPE=cell:8\nTEL;TYPE=pager:9", pim::kPagerTel, "9"},
        {"VERSION:3.0\nTEL:10", pim::kWorkTel1, "10"},
        {"VERSION:3.0\nTEL;TYPE=CAR:11", pim::kCarTel, "11"},
        {"VERSION:3.0\nitem1.EMAIL;TYPE=INTERNET:a@b\nEMAIL:c@d", pim::kEmail2, "c@d"},
        {"VERSION:3.0\nURL:http://x/a\\,b", pim::kWebPage, "http://x/a,b"},
        {"VERSION:3.0\nADR;TYPE=WORK:;;1 Main;Town;ST;123;Land", pim::kWorkCity, "Town"},
        {"VERSION:3.0\nADR;TYPE=HOME:Box 4;Flat 2;1 Main;Town;ST;123;Land", pim::kHomeStreet, "Box 4\nFlat 2\n1 Main"},
        {"VERSION:3.0\nADR:;;x;y;z;w;Land", pim::kOtherCountry, "Land"},
        {"VERSION:3.0\nCATEGORIES:a,b\\, c\nCATEGORIES:d", pim::kCategories, "a,b,c,d"},
        {"VERSION:2.1\nCATEGORIES:a;b", pim::kCategories, "a,b"},
        {"VERSION:3.0\nX-ASSISTANT:Al", pim::kAssistant, "Al"},
        {"VERSION:4.0\nRELATED;TYPE=spouse;VALUE=text:Bo", pim::kSpouse, "Bo"},
        {"VERSION:4.0\nRELATED;TYPE=child;VALUE=text:C\nRELATED;TYPE=child;VALUE=text:D", pim::kChildren, "C, D"},
        {"VERSION:3.0\nTITLE:Boss\n  of all", pim::kJobTitle, "Boss of all"},
        // 2.1: quoted-printable with its soft breaks, and charsets.
        {"VERSION:2.1\nTITLE;ENCODING=QUOTED-PRINTABLE:a=3Db=\n=0D=0Ac", pim::kJobTitle, "a=b\r\nc"},
        {"VERSION:2.1\nTITLE;CHARSET=UTF-8;QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD", pim::kJobTitle, "Иван"},
        {"VERSION:2.1\nTITLE;CHARSET=WINDOWS-1251:\xC8\xE2\xE0\xED", pim::kJobTitle, "Иван"},
        {"VERSION:2.1\nTITLE;CHARSET=ISO-8859-1:\xE9t\xE9", pim::kJobTitle, "été"},
        {"VERSION:2.1\nTITLE:C:\\dir", pim::kJobTitle, "C:\\dir"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("BEGIN:VCARD\r\n") + c.card + "\r\nEND:VCARD\r\n";
        vcard::ReadResult r = ReadOk(text);
        // Exactly one contact per row, with nothing skipped, so every form in the table is fully
        // held by some field.
        ASSERT_EQ(r.contacts.size(), 1u) << c.card;
        EXPECT_EQ(U8(r.contacts[0][c.field]), c.want) << c.card;
        EXPECT_EQ(r.skipped, 0) << c.card;
    }
}

TEST(VcardRead, DatesAndWhatCannotBeHeld) {
    // The first card holds more than a contact can: a fourth EMAIL, a second pager, a PHOTO, a
    // NICKNAME and an X-FOO. The second card has a birthday with no year.
    vcard::ReadResult r = ReadOk(
        "BEGIN:VCARD\nVERSION:4.0\nBDAY:19800517\nANNIVERSARY:2001-02-03T10:00:00Z\nPHOTO;ENCODING=b:AAAA\n"
        "EMAIL:1\nEMAIL:2\nEMAIL:3\nEMAIL:4\nNICKNAME:Jo\nX-FOO:bar\nTEL;TYPE=pager:1\nTEL;TYPE=pager:2\n"
        "END:VCARD\n"
        "BEGIN:VCARD\nVERSION:4.0\nBDAY:--0517\nEND:VCARD\n");
    ASSERT_EQ(r.contacts.size(), 2u);
    // The basic date form 19800517 is read. The date-time ANNIVERSARY keeps only its date.
    EXPECT_EQ(r.contacts[0].birthday, Date(1980, 5, 17));
    EXPECT_EQ(r.contacts[0].anniversary, Date(2001, 2, 3));
    EXPECT_EQ(U8(r.contacts[0][pim::kEmail3]), "3");
    EXPECT_EQ(r.contacts[1].birthday, poom::NoDate());  // no year: not held
    // The six skips are PHOTO, the fourth EMAIL, NICKNAME, X-FOO, the second pager TEL and the
    // year-less BDAY. skippedNames lists them in the order met, across both cards.
    EXPECT_EQ(r.skipped, 6);
    EXPECT_EQ(r.skippedNames, (std::vector<std::string>{"PHOTO", "EMAIL", "NICKNAME", "X-FOO", "TEL", "BDAY"}));
}

TEST(VcardRead, RefusesWhatIsNotVcard) {
    // The last entry is a string_view literal so its embedded NUL stays in the text; a plain char
    // pointer would end the text at the NUL.
    const std::string_view bad[] = {
        "",
        "hello",
        "BEGIN:VCARD\nVERSION:3.0\nN:a",                                // never ended
        "BEGIN:VCARD\nVERSION:9.9\nEND:VCARD",                          // unknown version
        "N:a\nBEGIN:VCARD\nEND:VCARD",                                  // outside a card
        "BEGIN:VCARD\nVERSION:2.1\nN;QUOTED-PRINTABLE:=G1\nEND:VCARD",  // broken escape
        "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=NO-SUCH-SET:x\nEND:VCARD",
        "BEGIN:VCARD\nVERSION:3.0\nN@:x\nEND:VCARD",  // a name of other characters
        "BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nnoColon\nEND:VCARD",
        "BEGIN:VCARD\nVERSION:3.0\nN:a\nNOTE:x\0y\nEND:VCARD"sv,  // a NUL in a text
    };
    for (std::string_view text : bad) {
        vcard::ReadResult r;
        vformat::ReadError e;
        EXPECT_FALSE(vcard::Read(text, &r, &e)) << text;
        // The next-to-last text starts with a valid card, yet no contacts remain. A refusal
        // discards everything read before it.
        EXPECT_TRUE(r.contacts.empty());
        // Every refusal must carry a reason.
        EXPECT_FALSE(e.what.empty());
    }
}

// Text in no charset that is not UTF-8 was written in a device's code page:
// read in this device's, and said, not refused whole.
TEST(VcardRead, TextNotInUtf8IsReadInTheDevicesCodePageAndSaid) {
    // ReadOk only uses EXPECT, so nothing returns early between setting code page 1251 and
    // restoring it at 361, and later tests see the original code page.
    const UINT was = GetACP();
    SetACPForProcess(1251);
    // These are the same four bytes the WINDOWS-1251 row in the table maps to the expected name.
    // Here no CHARSET is given and they are not valid UTF-8, so they are decoded in the process
    // code page.
    const vcard::ReadResult r = ReadOk("BEGIN:VCARD\nVERSION:3.0\nN:\xC8\xE2\xE0\xED;\nEND:VCARD\n");
    SetACPForProcess(was);
    ASSERT_EQ(r.contacts.size(), 1u);
    EXPECT_EQ(r.contacts[0][pim::kLastName], u"Иван");
    // recoded counts the texts that needed that fallback: one here.
    EXPECT_EQ(r.recoded, 1);
    // Valid UTF-8 without a CHARSET is taken as UTF-8 and not counted.
    const vcard::ReadResult plain = ReadOk("BEGIN:VCARD\nVERSION:3.0\nN:Ли;\nEND:VCARD\n");
    EXPECT_EQ(plain.recoded, 0);
}

// A contact with every field set, texts that test the escapes and folding.
ContactValues Full(int seed) {
    // There are six samples. Field i gets samples[(i + seed) % 6] plus " i", so seed 1, field 0
    // gives "한국어 이름 0". The index suffix makes every field distinct, so a value landing in the
    // wrong field fails the comparison. The long sample goes past 75 octets and forces folding.
    ContactValues c;
    const std::u16string samples[] = {
        // clang-format off
        u"Иванов-Петров", u"한국어 이름", u"a, b; c\\d", u"line one\nline two", u"plain",
        // clang-format on
        u"Ёжик в тумане, очень длинная строка, которая не помещается в одну строку файла и будет перенесена",
    };
    for (size_t i = 0; i < pim::kContactTextCount; ++i)
        c.texts[i] = samples[(i + size_t(seed)) % std::size(samples)] + u" " + Utf8ToUtf16(std::to_string(i));
    // Categories are overwritten with a comma list, because the reader joins categories with
    // commas.
    c[pim::kCategories] = u"Деловые,개인,Friends";
    c.body = u"Заметка;\r\nс переводом строки, запятыми\\и 한글";
    // Leap day 2000-02-29 and the last day of a year test the date edges.
    c.birthday = Date(1975, 12, 31);
    c.anniversary = Date(2000, 2, 29);
    return c;
}

// The store keeps a street's line breaks as CR LF or LF: what comes back is
// the same text with LF, as the codec writes a break.
ContactValues NewlinesAsLf(ContactValues c) {
    // Drops each CR directly followed by LF and keeps a lone CR, so "a\r\nb\rc" becomes "a\nb\rc".
    auto fix = [](std::u16string& s) {
        std::u16string out;
        for (size_t i = 0; i < s.size(); ++i)
            if (!(s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')) out += s[i];
        s = out;
    };
    for (auto& t : c.texts) fix(t);
    fix(c.body);
    return c;
}

TEST(VcardRoundTrip, EveryFieldInBothVersions) {
    for (vcard::Version v : {vcard::Version::V30, vcard::Version::V21}) {
        for (int seed = 0; seed < 6; ++seed) {
            const ContactValues c = Full(seed);
            const std::string text = vcard::Write(c, v);
            // Checks that the written text never has one LF directly after another.
            for (std::string_view line : {std::string_view(text)}) EXPECT_EQ(line.find("\n\n"), std::string::npos);
            vcard::ReadResult r = ReadOk(text);
            ASSERT_EQ(r.contacts.size(), 1u);
            EXPECT_EQ(r.skipped, 0) << text;
            if (v == vcard::Version::V30) {
                // The 3.0 reader gives line breaks as LF, so its output is compared with the LF
                // form of the input unchanged.
                EXPECT_TRUE(NewlinesAsLf(c) == r.contacts[0]) << text;
            } else {
                // 2.1 keeps the CR LF a quoted-printable value carries.
                EXPECT_TRUE(NewlinesAsLf(c) == NewlinesAsLf(r.contacts[0])) << text;
            }
            // No line is longer than 75 octets (but a 2.1 quoted-printable one).
            size_t start = 0;
            // Splits the text on CR LF. Every line must end with CR LF, the last one included, or
            // the ASSERT stops the test.
            while (start < text.size()) {
                const size_t end = text.find("\r\n", start);
                ASSERT_NE(end, std::string::npos);
                // Only a line that itself names QUOTED-PRINTABLE is exempt from the length check.
                // Its soft-broken continuation lines are still measured.
                if (text.substr(start, end - start).find("QUOTED-PRINTABLE") == std::string::npos) {
                    EXPECT_LE(end - start, 76u) << text.substr(start, end - start);
                }
                start = end + 2;
            }
        }
    }
}

TEST(VcardRoundTrip, AnEmptyContactStaysEmpty) {
    const ContactValues empty;
    // An empty contact must write a card that reads back with no field set: nothing written for
    // the card's own needs comes back as a value.
    vcard::ReadResult r = ReadOk(vcard::Write(empty, vcard::Version::V30));
    ASSERT_EQ(r.contacts.size(), 1u);
    EXPECT_TRUE(r.contacts[0] == empty);
}

// A contact without a name is written with its company or e-mail as FN; that
// FN does not come back as a first name.
TEST(VcardRoundTrip, AContactWithoutANameStaysWithoutOne) {
    // Company alone, then e-mail alone. The whole contact is compared, so an FN filled from either
    // must not reappear in kFirstName, which is printed on failure.
    for (pim::ContactText only : {pim::kCompany, pim::kEmail1}) {
        ContactValues c;
        c[only] = u"a@example.org";
        for (vcard::Version v : {vcard::Version::V30, vcard::Version::V21}) {
            vcard::ReadResult r = ReadOk(vcard::Write(c, v));
            ASSERT_EQ(r.contacts.size(), 1u);
            EXPECT_TRUE(r.contacts[0] == c) << Utf16ToUtf8(r.contacts[0][pim::kFirstName]);
        }
    }
}

// Uses PoomTest's app to create and save contacts in the device's store.
class VcardStore : public PoomTest {};

// Store, then file, then a new contact on the device: every field equal.
TEST_F(VcardStore, ContactThroughFileAndStore) {
    // The LF form is expected because the store may return a street's breaks as either CR LF or
    // LF.
    const ContactValues c = NewlinesAsLf(Full(1));
    Ptr<IDispatch> item;
    ASSERT_EQ(app->CreateItem(olContactItem, item.out()), S_OK);
    Ptr<IContact> contact;
    ASSERT_EQ(As(item.get(), IID_IContact, &contact), S_OK);
    ASSERT_EQ(pim::PutContact(c, contact.get()), S_OK);
    ASSERT_EQ(contact->Save(), S_OK);
    ContactValues saved;
    ASSERT_EQ(pim::GetContact(contact.get(), &saved), S_OK);
    // The saved contact goes through 3.0 text. Its read-back copy is then put into a second new
    // contact and saved again.
    vcard::ReadResult r = ReadOk(vcard::Write(saved, vcard::Version::V30));
    ASSERT_EQ(r.contacts.size(), 1u);
    Ptr<IDispatch> item2;
    ASSERT_EQ(app->CreateItem(olContactItem, item2.out()), S_OK);
    Ptr<IContact> contact2;
    ASSERT_EQ(As(item2.get(), IID_IContact, &contact2), S_OK);
    ASSERT_EQ(pim::PutContact(r.contacts[0], contact2.get()), S_OK);
    ASSERT_EQ(contact2->Save(), S_OK);
    ContactValues back;
    ASSERT_EQ(pim::GetContact(contact2.get(), &back), S_OK);
    // The first save gave the contact its uid, and the file carried it.
    EXPECT_FALSE(saved.uid.empty());
    EXPECT_EQ(back.uid, saved.uid);
    // c never had a uid, so the carried uid is cleared before comparing all other fields.
    back.uid.clear();
    EXPECT_TRUE(back == c);
}

// Comes from the build definition. An empty path means no corpus, and the corpus tests then find
// nothing.
const std::filesystem::path kCorpus = PIM_CORPUS_DIR;

std::vector<std::filesystem::path> CorpusFiles(std::string_view ext) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (kCorpus.empty()) return out;
    // The error_code form makes a missing or unreadable directory yield no files instead of
    // throwing.
    for (auto& e : std::filesystem::recursive_directory_iterator(kCorpus, ec))
        if (e.path().extension() == ext) out.push_back(e.path());
    // Sorted so the order is the same on every run. The peer test pairs its output lines with
    // contacts by this order.
    std::sort(out.begin(), out.end());
    return out;
}

// Concatenates 3.0 cards, the form the corpus test rewrites and compares byte for byte.
std::string WriteAll(const std::vector<ContactValues>& contacts) {
    std::string out;
    for (const ContactValues& c : contacts) out += vcard::Write(c, vcard::Version::V30);
    return out;
}

// Every card of the other producers is read or refused with a reason, and
// what is read is written again to a file that reads back to the same contacts.
TEST(VcardCorpus, ReadsOrRefusesAndWritesBackEqual) {
    const auto files = CorpusFiles(".vcf");
    if (files.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    int read = 0;
    for (const auto& f : files) {
        vcard::ReadResult r;
        vformat::ReadError e;
        // A refused file passes as long as it gives a reason. The reason is printed so refusals
        // can be reviewed.
        if (!vcard::Read(Slurp(f), &r, &e)) {
            EXPECT_FALSE(e.what.empty()) << f;
            std::cout << "refused " << f.filename() << ": " << e.Text() << "\n";
            continue;
        }
        ++read;
        const std::string again = WriteAll(r.contacts);
        vcard::ReadResult r2 = ReadOk(again);
        ASSERT_EQ(r2.contacts.size(), r.contacts.size()) << f;
        // Our own output must hold entirely: nothing skipped on the second read.
        EXPECT_EQ(r2.skipped, 0) << f;
        for (size_t i = 0; i < r.contacts.size(); ++i)
            EXPECT_TRUE(NewlinesAsLf(r2.contacts[i]) == NewlinesAsLf(r.contacts[i])) << f << " card " << i;
        // Writing the re-read contacts gives the same bytes, so one round through the codec is
        // stable.
        EXPECT_EQ(WriteAll(r2.contacts), again) << f;
    }
    // At least 20 corpus files must read.
    EXPECT_GE(read, 20) << "most of the corpus reads";
}

// python3-vobject reads what we write to the same values.
TEST(VcardPeer, VobjectReadsOurFiles) {
    if (!std::filesystem::exists("/usr/lib/python3/dist-packages/vobject")) GTEST_SKIP() << "python3-vobject missing";
    // The directory name includes the process id so concurrent runs do not share files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vcard_peer_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<ContactValues> contacts;
    for (int seed = 0; seed < 6; ++seed) contacts.push_back(NewlinesAsLf(Full(seed)));
    // The corpus's contacts too, as we write them.
    for (const auto& f : CorpusFiles(".vcf")) {
        vcard::ReadResult r;
        vformat::ReadError e;
        // Corpus files the codec refuses are left out silently; they are covered by the corpus
        // test.
        if (vcard::Read(Slurp(f), &r, &e))
            for (auto& c : r.contacts) contacts.push_back(NewlinesAsLf(c));
    }
    for (vcard::Version v : {vcard::Version::V30, vcard::Version::V21}) {
        const std::filesystem::path file = dir / (v == vcard::Version::V30 ? "all30.vcf" : "all21.vcf");
        std::string text;
        for (const ContactValues& c : contacts) text += vcard::Write(c, v);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the child reads it.
        std::ofstream(file, std::ios::binary) << text;
        device::ChildResult r = device::RunChild(
            {"/usr/bin/python3", SUITE_SOURCE_DIR "/platform/stores/tests/vobject_dump.py", file.string()});
        ASSERT_EQ(r.status, 0) << r.out;
        // One line per card: the fields python3-vobject found, as JSON-escaped texts.
        std::istringstream lines(r.out);
        std::string line;
        size_t i = 0;
        for (; std::getline(lines, line); ++i) {
            // The child must not print more lines than there are contacts.
            ASSERT_LT(i, contacts.size());
            const ContactValues& c = contacts[i];
            std::string want;
            // Empty fields are left out. Only backslash and LF are escaped, and each pair ends
            // with 0x1f. A title "a\nb 3" gives "title=a\\nb 3" followed by 0x1f.
            auto add = [&](std::string_view key, std::u16string_view value) {
                if (value.empty()) return;
                std::string escaped;
                for (char ch : U8(value)) escaped += ch == '\\' ? "\\\\" : ch == '\n' ? "\\n" : std::string(1, ch);
                want += std::string(key) + "=" + escaped + "\x1f";
            };
            add("family", c[pim::kLastName]);
            add("given", c[pim::kFirstName]);
            add("org", c[pim::kCompany]);
            add("title", c[pim::kJobTitle]);
            add("email1", c[pim::kEmail1]);
            add("note", c.body);
            add("categories", c[pim::kCategories]);
            add("work.city", c[pim::kWorkCity]);
            add("home.street", c[pim::kHomeStreet]);
            add("tel.cell", c[pim::kMobileTel]);
            EXPECT_EQ(Utf8ToUtf16(line), Utf8ToUtf16(want)) << "card " << i << " of " << file;
        }
        // One line per contact, so a card the child dropped fails here.
        EXPECT_EQ(i, contacts.size());
    }
    // Reached only when no ASSERT above failed.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace stores_test
