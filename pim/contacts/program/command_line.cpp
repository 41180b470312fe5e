/*
 * Splits the command line at its first two commas, maps NEW field keys to editor rows and strips
 * punctuation from numbers so that TEL values are found as substrings.
 */
#include "pim/contacts/program/command_line.h"

namespace addrix {
namespace {

struct NewField {
    const char16_t* key;
    int row;
};
// Compared exactly: "NEW,Car,1" fills row 10, "NEW,CAR,1" nothing.
constexpr NewField kNewFields[] = {
    {u"WORK1", 4},  {u"WORK2", 5}, {u"HOME1", 6}, {u"HOME2", 7},
    {u"MOBILE", 8}, {u"Car", 10},  {u"Pager", 9}, {u"RADIO", 14},
};

}  // namespace

CommandLineItems SplitCommandLine(const CString& line) {
    CString text = line;
    text.Trim();
    CommandLineItems items;
    const int c1 = text.Find(u',');
    const int c2 = c1 < 0 ? -1 : text.Find(u',', c1 + 1);
    if (c1 >= 0) items.verb = text.Left(c1);
    if (c1 >= 0 && c2 >= 0) items.field = text.Mid(c1 + 1, c2 - c1 - 1);
    // "NEW,MOBILE,5,6" gives value "5,6"; "NAME,Ann" gives verb NAME and value "NAME,Ann".
    items.value = c2 >= 0 ? text.Mid(c2 + 1) : text;
    return items;
}

int NewFieldRow(const CString& key) {
    for (const NewField& f : kNewFields)
        if (key == f.key) return f.row;
    return -1;
}

CString CleanTelNumber(const CString& number) {
    CString clean;
    for (int i = 0; i < number.GetLength(); ++i) {
        const char16_t c = number[i];
        // "(030) 12-34" becomes "0301234".
        if (c != u'(' && c != u')' && c != u'-' && c != u'/' && c != u',' && c != u' ') clean += c;
    }
    return clean;
}

}  // namespace addrix
