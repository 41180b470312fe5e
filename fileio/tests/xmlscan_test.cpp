// The worksheet scanner: each case is read whole, in blocks cut at every
// byte and one byte at a time, and must give the same events every way;
// expat, which reads the other parts, must give the same events or refuse
// the same documents.
#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fileio/xlsx/xmlscan.h"

namespace {

// Events as one text: "<name a=v>", "</name>", and character data between
// braces, consecutive pieces joined.
class Trace : public XmlScanEvents {
public:
    void Start(std::string_view name, const char** attrs) override {
        EXPECT_EQ(name.data()[name.size()], 0);
        Flush();
        out += "<";
        out += name;
        for (; attrs[0]; attrs += 2) out += std::string(" ") + attrs[0] + "=" + attrs[1];
        out += ">";
    }
    void End(std::string_view name) override {
        Flush();
        out += "</" + std::string(name) + ">";
    }
    void Text(const char* s, size_t n) override {
        if (wants) text.append(s, n);
    }
    bool WantsText() const override { return wants; }
    void Flush() {
        if (!text.empty()) out += "{" + text + "}";
        text.clear();
    }
    std::string out, text;
    bool wants = true;
};

// "!bad", "!utf8" (bytes that are no UTF-8), "!doctype" or "!foreign" for a
// refusal. Without text wanted, the
// events have none and each character is still checked.
std::string Scan(std::string_view doc, size_t block, bool wantsText = true) {
    Trace trace;
    trace.wants = wantsText;
    XmlScanner scanner(trace);
    bool ok = true;
    for (size_t at = 0; ok && at < doc.size(); at += block)
        ok = scanner.Feed(doc.data() + at, std::min(block, doc.size() - at));
    if (ok) ok = scanner.Finish();
    switch (scanner.result()) {
        case XmlScanner::Result::kOk: break;
        case XmlScanner::Result::kMalformed: return "!bad";
        case XmlScanner::Result::kBadUtf8: return "!utf8";
        case XmlScanner::Result::kDoctype: return "!doctype";
        case XmlScanner::Result::kForeign:
            EXPECT_EQ(scanner.Unread(), doc.substr(0, scanner.Unread().size())) << "the bytes held for another parser";
            return "!foreign";
    }
    EXPECT_TRUE(ok);
    trace.Flush();
    return trace.out;
}

// The same trace from expat as the reader sets it up: no namespace
// processing, a document type refused.
std::string Expat(std::string_view doc, bool wantsText = true) {
    Trace trace;
    trace.wants = wantsText;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &trace);
    XML_SetElementHandler(
        p, [](void* t, const XML_Char* n, const XML_Char** a) { static_cast<Trace*>(t)->Start(n, a); },
        [](void* t, const XML_Char* n) { static_cast<Trace*>(t)->End(n); });
    XML_SetCharacterDataHandler(p,
                                [](void* t, const XML_Char* s, int n) { static_cast<Trace*>(t)->Text(s, size_t(n)); });
    XML_SetStartDoctypeDeclHandler(p, [](void* t, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<Trace*>(t)->out = "!doctype";
    });
    const bool ok = XML_Parse(p, doc.data(), int(doc.size()), XML_TRUE) == XML_STATUS_OK;
    // A token expat cannot read that starts with bytes that are no UTF-8,
    // as the reader tells it apart.
    bool badUtf8 = false;
    if (!ok && XML_GetErrorCode(p) == XML_ERROR_INVALID_TOKEN) {
        const auto at = size_t(XML_GetCurrentByteIndex(p));
        if (at < doc.size()) {
            const auto lead = uint8_t(doc[at]);
            const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            badUtf8 = HoldsBadUtf8(doc.substr(at, length));
        }
    }
    XML_ParserFree(p);
    if (trace.out.rfind("!doctype", 0) == 0) return "!doctype";
    if (badUtf8) return "!utf8";
    if (!ok) return "!bad";
    // Character data outside the root reaches no handler of the reader.
    trace.Flush();
    return trace.out;
}

struct Case {
    const char* what;
    std::string_view doc;
    const char* events;  // or "!bad", "!doctype", "!foreign"
    bool expatAgrees = true;
};

// clang-format off
const Case kCases[] = {
    // What a sheet holds.
    {"cells", "<w><c r=\"A1\" t=\"n\"><v>1</v></c><c r='B1'><f>A1*2</f></c></w>",
     "<w><c r=A1 t=n><v>{1}</v></c><c r=B1><f>{A1*2}</f></c></w>"},
    {"declaration and indentation",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w>\n  <c/>\n</w>\n",
     "<w>{\n  }<c></c>{\n}</w>"},
    {"byte order mark", "\xEF\xBB\xBF<?xml version='1.0'?><w/>", "<w></w>"},
    {"prefixes stay in names", "<x:w xmlns:x=\"u\"><x:c x:r=\"A1\"/></x:w>", "<x:w xmlns:x=u><x:c x:r=A1></x:c></x:w>"},
    {"white space around attributes", "<w  a = \"1\"\tb\n=\n'2' ></w >", "<w a=1 b=2></w>"},
    {"quotes inside the other quote", "<w a=\"it's\" b='say \"x\"'/>", "<w a=it's b=say \"x\"></w>"},
    // References.
    {"the five entities", "<w a=\"&lt;&gt;&amp;&apos;&quot;\">&lt;&gt;&amp;&apos;&quot;</w>",
     "<w a=<>&'\">{<>&'\"}</w>"},
    {"character references", "<w a=\"&#65;&#x42;&#x10FFFF;\">&#233;&#x20AC;&#128512;</w>",
     "<w a=AB\xF4\x8F\xBF\xBF>{\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80}</w>"},
    {"a reference to a line end stays one", "<w a=\"x&#10;y&#13;z&#9;\">a&#13;b</w>", "<w a=x\ny\rz\t>{a\rb}</w>"},
    {"leading zeros", "<w>&#0000065;&#x0041;</w>", "<w>{AA}</w>"},
    {"reference to a control character", "<w>&#1;</w>", "!bad"},
    {"reference to zero", "<w>&#0;</w>", "!bad"},
    {"reference to a surrogate", "<w>&#xD800;</w>", "!bad"},
    {"reference to U+FFFE", "<w>&#xFFFE;</w>", "!bad"},
    {"reference past U+10FFFF", "<w>&#x110000;</w>", "!bad"},
    {"reference far past", "<w>&#99999999999999999999;</w>", "!bad"},
    {"capital X in a hexadecimal reference", "<w>&#X41;</w>", "!bad"},
    {"reference without digits", "<w>&#;</w>", "!bad"},
    {"hexadecimal reference without digits", "<w>&#x;</w>", "!bad"},
    {"reference without its semicolon", "<w>&lt</w>", "!bad"},
    {"entity never declared", "<w>&nbsp;</w>", "!bad"},
    {"entity never declared in an attribute", "<w a=\"&copy;\"/>", "!bad"},
    {"a lone ampersand", "<w>a & b</w>", "!bad"},
    {"a digit in a reference's name", "<w>&l1;</w>", "!bad"},
    // Line ends and white space.
    {"line ends in character data", "<w>a\r\nb\rc\nd</w>", "<w>{a\nb\nc\nd}</w>"},
    {"line ends in an attribute", "<w a=\"1\r\n2\r3\n4\t5\"/>", "<w a=1 2 3 4 5></w>"},
    // CDATA, comments, processing instructions.
    {"CDATA", "<w><![CDATA[<a> & ]] ]>\r\n]]></w>", "<w>{<a> & ]] ]>\n}</w>"},
    {"CDATA beside text", "<w>a<![CDATA[b]]>c</w>", "<w>{abc}</w>"},
    {"empty CDATA", "<w><![CDATA[]]></w>", "<w></w>"},
    {"CDATA outside the root", "<![CDATA[x]]><w/>", "!bad"},
    {"CDATA never closed", "<w><![CDATA[x</w>", "!bad"},
    {"two dashes inside a comment", "<?pi x?><!-- a -- b? no --><w><!-- <c/> -->x<?go now?>y</w><!-- end -->",
     "!bad"},
    {"comments and instructions", "<?pi x?><!-- a - b --><w><!-- <c/> -->x<?go now?>y</w><!---->\n<?end?>",
     "<w>{xy}</w>"},
    {"a comment ending in three dashes", "<w><!-- a ---></w>", "!bad"},
    {"a comment never closed", "<w><!-- a </w>", "!bad"},
    {"an instruction named xml later on", "<w><?xml version='1.0'?></w>", "!bad"},
    {"an instruction named XML", "<?XML x?><w/>", "!bad"},
    {"an instruction named xml-stylesheet", "<?xml-stylesheet href='a'?><w/>", "<w></w>"},
    {"an instruction without a name", "<w><? x?></w>", "!bad"},
    {"an instruction never closed", "<w><?pi x</w>", "!bad"},
    // Document types.
    {"a document type", "<!DOCTYPE w [<!ENTITY e \"x\">]><w>&e;</w>", "!doctype"},
    {"a document type after the declaration", "<?xml version=\"1.0\"?>\n<!DOCTYPE w SYSTEM \"x.dtd\"><w/>", "!doctype"},
    {"a document type inside", "<w><!DOCTYPE w></w>", "!bad"},
    {"other markup declarations", "<w><!ELEMENT w ANY></w>", "!bad"},
    // Encodings: another parser's job.
    {"a declared other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><w>\xE9</w>", "!foreign", false},
    {"UTF-16", std::string_view("\xFF\xFE<\0w\0/\0>\0", 10), "!foreign", false},
    {"a declaration in another form", "<?xml version='1.0' standalone='yes' encoding='UTF-8'?><w/>", "!foreign",
     false},
    {"encoding named in lower case", "<?xml version=\"1.0\" encoding=\"utf-8\"?><w/>", "<w></w>"},
    // Characters.
    {"UTF-8 of every length", "<w a=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80</w>",
     "<w a=\xC3\xA9>{\xE2\x82\xAC\xF0\x9F\x98\x80}</w>"},
    {"names past ASCII", "<\xC3\xA9t\xC3\xA9 \xC3\xA0=\"1\"/>", "<\xC3\xA9t\xC3\xA9 \xC3\xA0=1></\xC3\xA9t\xC3\xA9>"},
    {"a control character", std::string_view("<w>a\x01</w>"), "!bad"},
    {"a zero byte", std::string_view("<w>a\0b</w>", 10), "!bad"},
    {"a control character in an attribute", "<w a=\"\x02\"/>", "!bad"},
    {"a stray continuation byte", "<w>\x80</w>", "!utf8"},
    {"an overlong sequence", "<w>\xC0\xAF</w>", "!utf8"},
    {"an overlong three-byte sequence", "<w>\xE0\x80\xAF</w>", "!utf8"},
    {"an encoded surrogate", "<w>\xED\xA0\x80</w>", "!utf8"},
    {"U+FFFF", "<w>\xEF\xBF\xBF</w>", "!bad"},
    {"past U+10FFFF", "<w>\xF4\x90\x80\x80</w>", "!utf8"},
    {"a sequence cut short", "<w>\xE2\x82</w>", "!utf8"},
    {"a sequence cut by the end", "<w/>\xE2\x82", "!bad"},
    {"bad UTF-8 in a comment", "<w><!-- \xFF --></w>", "!utf8"},
    {"]]> in character data", "<w>a]]>b</w>", "!bad"},
    {"]] and > apart", "<w>a]]b>c]</w>", "<w>{a]]b>c]}</w>"},
    // Shape.
    {"an empty document", "", "!bad"},
    {"white space only", " \n", "!bad"},
    {"text before the root", "x<w/>", "!bad"},
    {"text after the root", "<w/>x", "!bad"},
    {"a second root", "<w/><v/>", "!bad"},
    {"a reference outside the root", "&amp;<w/>", "!bad"},
    {"unclosed tag", "<w><c></w>", "!bad"},
    {"never closed", "<w><c>", "!bad"},
    {"an end tag alone", "</w>", "!bad"},
    {"an end tag of another name", "<w></v>", "!bad"},
    {"an end tag that only begins alike", "<wx></w>", "!bad"},
    {"an attribute twice", "<w a=\"1\" a='2'/>", "!bad"},
    {"the same name with two prefixes", "<w x:a=\"1\" y:a='2'/>", "<w x:a=1 y:a=2></w>"},
    {"attributes not apart", "<w a=\"1\"b=\"2\"/>", "!bad"},
    {"an attribute without a value", "<w a/>", "!bad"},
    {"an attribute without quotes", "<w a=1/>", "!bad"},
    {"< in an attribute", "<w a=\"<\"/>", "!bad"},
    {"an attribute never closed", "<w a=\"1/>", "!bad"},
    {"a name beginning with a digit", "<1w/>", "!bad"},
    {"a name beginning with a dash", "<w><-c/></w>", "!bad"},
    {"a space before the name", "< w/>", "!bad"},
    {"a slash in the middle", "<w / >", "!bad"},
    {"an end tag with an attribute", "<w></w a=\"1\">", "!bad"},
    {"truncated in a name", "<w><cel", "!bad"},
    {"truncated in an attribute", "<w><c r=\"A", "!bad"},
    {"truncated in a reference", "<w>&am", "!bad"},
    {"truncated in a character reference", "<w>&#x4", "!bad"},
    {"truncated after <", "<w><", "!bad"},
    {"truncated in <!", "<w><!-", "!bad"},
    {"truncated in a declaration", "<?xml version=\"1.0\"", "!foreign", false},
};
// clang-format on

TEST(XmlScan, DocumentsAsExpatReadsThem) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scan(c.doc, c.doc.size() + 1), c.events);
        const std::string untexted = c.expatAgrees ? Expat(c.doc, false) : c.events;
        if (c.expatAgrees) {
            EXPECT_EQ(Expat(c.doc), c.events);
        }
        // Any block size: each cut falls inside some construct.
        for (size_t block = 1; block <= c.doc.size(); ++block) {
            ASSERT_EQ(Scan(c.doc, block), c.events) << "in blocks of " << block;
            ASSERT_EQ(Scan(c.doc, block, false), untexted) << "no text wanted, in blocks of " << block;
        }
    }
}

// Runs of white space and of plain text long enough to be passed over a
// word at a time, ended by each kind of byte that may end one at every
// offset in a word, read in blocks cut everywhere, with text wanted and not.
TEST(XmlScan, LongRunsEndedAtEveryOffset) {
    const std::string_view enders[] = {"<c/>", "</w>", "&amp;", "]",        "]]>",          "\r\n",
                                       "\r",   "\t",   "\n",    "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                       "\x7F", "\x01", "\xFF",  "\xC3",     "&#10;"};
    for (std::string_view fill : {" ", "x", "\n  "}) {
        for (std::string_view ender : enders) {
            for (size_t length = 0; length < 34; ++length) {
                std::string run;
                while (run.size() < length) run += fill;
                const std::string doc = "<w>\n" + run + std::string(ender) + run + "</w>";
                SCOPED_TRACE(testing::PrintToString(doc));
                const std::string events = Expat(doc), untexted = Expat(doc, false);
                for (size_t block = 1; block <= doc.size() + 1; ++block) {
                    ASSERT_EQ(Scan(doc, block), events) << "in blocks of " << block;
                    ASSERT_EQ(Scan(doc, block, false), untexted) << "no text wanted, in blocks of " << block;
                }
            }
        }
    }
}

// A construct across many blocks is read once the bytes held have doubled:
// a long attribute value given a byte at a time costs a few passes, not one
// per byte.
TEST(XmlScan, ALongConstructInSmallBlocks) {
    const std::string value(1 << 20, 'v');
    const std::string doc = "<w a=\"" + value + "\"><!--" + value + "--><![CDATA[" + value + "]]></w>";
    EXPECT_EQ(Scan(doc, 7), "<w a=" + value + ">{" + value + "}</w>");
}

// Deep nesting keeps each name; the ends must match all the way out.
TEST(XmlScan, DeepNesting) {
    std::string doc, events;
    for (int i = 0; i < 10000; ++i) doc += "<e" + std::to_string(i % 7) + ">";
    events = doc;
    for (int i = 9999; i >= 0; --i) {
        doc += "</e" + std::to_string(i % 7) + ">";
        events += "</e" + std::to_string(i % 7) + ">";
    }
    EXPECT_EQ(Scan(doc, 4096), events);
    EXPECT_EQ(Scan(doc.substr(0, doc.size() - 1), 4096), "!bad");
}

}  // namespace

// A tag of many attributes: each name once is taken, as expat takes it; one
// name twice is refused wherever the two stand, names that only begin alike
// included.
TEST(XmlScan, ManyAttributesEachNameOnce) {
    std::string tag = "<c", events = "<c";
    for (int i = 0; i < 3000; ++i) {
        tag += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        events += " a" + std::to_string(i) + "=" + std::to_string(i);
    }
    EXPECT_EQ(Scan(tag + "/>", 4096), events + "></c>");
    EXPECT_EQ(Expat(tag + "/>"), events + "></c>");
    for (const char* twice : {" a0=\"x\"", " a2999='x'", " a1500=\"\""}) {
        EXPECT_EQ(Scan(tag + twice + "/>", 4096), "!bad") << twice;
        EXPECT_EQ(Scan(std::string("<c") + twice + tag.substr(2) + "/>", 4096), "!bad") << twice;
    }
}
