// A scanner of XML documents for the large parts of a package (the
// worksheets): the bytes are given in blocks of any size and cut anywhere,
// and each element's start and end and the character data reach the events
// as they are read, as a streaming parser's would.
//
// It reads XML 1.0 in UTF-8 as such parts are written: element and
// attribute names as written ("x:c" stays "x:c": no namespace processing),
// attribute values in either quote with their white space normalised as for
// undeclared attributes, the five predefined entities and character
// references (checked to be characters XML allows, given out as UTF-8),
// CDATA sections as character data, comments and processing instructions
// skipped, line ends made "\n". Every character is checked (UTF-8 that is
// well formed and a character XML allows), and so is the document's shape:
// one root, tags that match, no attribute twice, nothing but white space,
// comments and processing instructions around the root.
//
// Bytes that are no UTF-8 where the refused construct stands are told apart
// (kBadUtf8) from other damage, so that the reader can say what it met.
//
// It does not read other encodings, nor a document type declaration: a
// document that declares one is refused (kDoctype), and one in another
// encoding, or whose XML declaration it does not take, is left to a full
// parser (kForeign) before any event was given, its bytes still held
// (Unread). Names are checked by their ASCII characters; any well-formed
// character past ASCII is taken in a name.
//
// What stays between two blocks is only an unfinished construct (a tag, a
// reference, a comment...), looked at again when the bytes held have
// doubled or the document ends, so no input costs more than a few passes
// over its bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whether the bytes hold a sequence that is no UTF-8 (a stray continuation
// byte, an overlong form, a surrogate, past U+10FFFF); one cut short by
// their end is not counted. Well-formed characters XML does not allow are
// not counted either.
bool HoldsBadUtf8(std::string_view bytes);

class XmlScanEvents {
public:
    virtual ~XmlScanEvents() = default;
    // The name as written; a zero byte follows it, as it follows every
    // attribute name and value. attrs holds name, value pairs and ends with
    // a null.
    virtual void Start(std::string_view name, const char** attrs) = 0;
    virtual void End(std::string_view name) = 0;
    // Character data inside the root, in pieces, only while WantsText;
    // what is not wanted is still checked.
    virtual void Text(const char* s, size_t n) = 0;
    virtual bool WantsText() const { return true; }
};

class XmlScanner {
public:
    enum class Result { kOk, kMalformed, kBadUtf8, kDoctype, kForeign };

    explicit XmlScanner(XmlScanEvents& events) : events_(events) {}

    // Scans the next bytes of the document. False once the document is
    // refused (result() says why); nothing more is scanned then.
    bool Feed(const char* data, size_t size);
    // The document ended: false when it was cut short or never complete.
    bool Finish();
    Result result() const { return result_; }
    // The bytes given so far, when the document was left to another parser.
    std::string_view Unread() const { return result_ == Result::kForeign ? std::string_view(held_) : ""; }

private:
    using Step = int;  // done, more bytes wanted, or refused (xmlscan.cpp)

    void Run(bool last);
    Step Prolog(bool last);
    bool SkipUnwanted();
    Step TextRun(bool last);
    Step Markup(bool last);
    Step StartTag(bool last);
    Step EndTag(bool last);
    Step Comment(bool last);
    Step Cdata(bool last);
    Step Instruction(bool last);
    bool Fail(Result why);

    XmlScanEvents& events_;
    Result result_ = Result::kOk;
    std::string held_;  // the bytes not yet scanned, from pos_
    size_t pos_ = 0;
    size_t retryAt_ = 0;  // held bytes (from pos_) wanted before a retry
    bool begun_ = false;  // the byte order mark and XML declaration are behind
    bool rootSeen_ = false;
    // The open elements' names, each ending with a zero byte.
    std::string open_;
    std::vector<uint32_t> openAt_;
    // A start tag's name and attributes, decoded.
    std::vector<char> tag_;
    std::vector<const char*> attrs_;
};
