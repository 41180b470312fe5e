/*
 * Writes reference text with sheet names: a prefix of one name or "first:last", quoted when a name
 * is not a plain identifier or would read as another token, then "!" and the range text.
 */
#include "engine/text/reftext.h"

#include "engine/model/workbook.h"
#include "engine/text/lexer.h"
#include "platform/base/text.h"

bool SheetNameNeedsQuotes(const WCHAR* name) {
    if (!name || !*name) return false;
    // A name stays bare only when it starts with a letter or '_' and goes on with letters, digits
    // or '_'.
    if (!(IsAlpha16(name[0]) || name[0] == u'_')) return true;
    for (const WCHAR* p = name + 1; *p; ++p)
        if (!(IsAlpha16(*p) || IsDigit16(*p) || *p == u'_')) return true;
    return NameReadAsOtherToken(name);
}

namespace {
// Sheet names are at most 39 characters; longer ones are cut so the output
// buffer can never overflow.
int CopyName(const WCHAR* name, WCHAR* out) {
    // Copies at most 39 units and writes no terminator; SheetPrefixToText writes the final 0.
    int n = 0;
    if (name)
        while (name[n] && n < 39) {
            out[n] = name[n];
            ++n;
        }
    return n;
}
}  // namespace

int SheetPrefixToText(const WCHAR* firstName, const WCHAR* lastName, bool twoSheets, WCHAR* out) {
    // One pair of quotes wraps both names, as in 'a b:c'!.
    bool quote = SheetNameNeedsQuotes(firstName) || SheetNameNeedsQuotes(lastName);
    int n = 0;
    if (quote) out[n++] = u'\'';
    n += CopyName(firstName, out + n);
    if (twoSheets) {
        out[n++] = u':';
        n += CopyName(lastName, out + n);
    }
    if (quote) out[n++] = u'\'';
    out[n++] = u'!';
    out[n] = 0;
    return n;
}

int SheetRangeToText(const SheetRange& range, WCHAR* out, bool absolute) {
    int n = 0;
    if (SheetRangeHasSheets(range)) {
        const Worksheet* first = DocumentSheet(range.firstSheet);
        const Worksheet* last = DocumentSheet(range.lastSheet);
        n = SheetPrefixToText(first ? first->name : u"#REF", last ? last->name : u"#REF",
                              range.lastSheet != range.firstSheet, out);
    }
    return n + RangeToText(range.range, out + n, absolute);
}
