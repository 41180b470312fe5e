/*
 * Reads the platform's separators, date order and currency form into LocaleInfo and derives its
 * date and time patterns from them. Number formats are NumberFormatRec records whose texts live on
 * the private heap, and a NumberFormatTable owns the texts of its entries. InternNumberFormat
 * finds or stores a format by linear search. NumberFormatIndex does the same through a hash of the
 * fields NumberFormatsEqual compares, catching up with entries added behind it. Deleting a format
 * renumbers the format indices that styles hold.
 */
#include "engine/model/locale.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "engine/model/heap.h"
#include "platform/kernel/locale.h"
#include "platform/base/text.h"

namespace {

// Copies at most units - 1 characters and always ends with a NUL, so units must be at least 1;
// with units 6 a 10-character text keeps 5.
void CopyCut(WCHAR* to, const WCHAR* from, int units) {
    int i = 0;
    for (; i < units - 1 && from[i]; ++i) to[i] = from[i];
    to[i] = 0;
}

// Reads one item; false (and `out` empty) when the platform has none.
bool ReadItem(LCID locale, LCTYPE type, WCHAR* out, int units) {
    // Clearing first makes a failed read leave an empty text; the platform's count includes the
    // NUL, so any success is above 0.
    out[0] = 0;
    return GetLocaleInfoW(locale, type, out, units) > 0;
}

// A pattern with each `from` replaced by the separator.
void PutPattern(WCHAR* to, const WCHAR* pattern, WCHAR from, WCHAR separator) {
    // Cut to kPatternUnits - 1 characters. A `from` of 0 never matches, since the loop stops at
    // the NUL, so the pattern is copied unchanged.
    int i = 0;
    for (; pattern[i] && i < kPatternUnits - 1; ++i) to[i] = pattern[i] == from ? separator : pattern[i];
    to[i] = 0;
}

bool ContainsPercent(const WCHAR* t) { return t && wcschr(t, u'%'); }

}  // namespace

LocaleInfo::LocaleInfo() { BuildLocalePatterns(*this); }

// Built on first call, so its patterns come from LocaleInfo's defaults until LoadLocaleInfo runs
// on it.
LocaleInfo& TheLocale() {
    static LocaleInfo locale;
    return locale;
}

void BuildLocalePatterns(LocaleInfo& info) {
    static const WCHAR* const kShort[3] = {u"M/d/yy", u"d/M/yy", u"yy/M/d"};
    static const WCHAR* const kShort4[3] = {u"M/d/yyyy", u"d/M/yyyy", u"yyyy/M/d"};
    // An order past kOrderYMD would index beyond the three patterns, so it falls back to
    // kOrderMDY; order 1 with separator '.' gives d.M.yy.
    int order = info.shortDateOrder <= kOrderYMD ? int(info.shortDateOrder) : int(kOrderMDY);
    PutPattern(info.patterns[kPatternShortDate], kShort[order], u'/', info.dateSeparator);
    PutPattern(info.patterns[kPatternShortDate4], kShort4[order], u'/', info.dateSeparator);
    PutPattern(info.patterns[kPatternDayMonthYear], u"d-MMM-yy", 0, 0);
    PutPattern(info.patterns[kPatternDayMonth], u"d-MMM", 0, 0);
    PutPattern(info.patterns[kPatternMonthYear], u"MMM-yy", 0, 0);
    PutPattern(info.patterns[kPatternTimeAmPm], u"h:mm tt", u':', info.timeSeparator);
    PutPattern(info.patterns[kPatternTime24], u"H:mm", u':', info.timeSeparator);
    PutPattern(info.patterns[kPatternTimeSecondsAmPm], u"h:mm:ss tt", u':', info.timeSeparator);
    PutPattern(info.patterns[kPatternTimeSeconds24], u"H:mm:ss", u':', info.timeSeparator);
}

void LoadLocaleInfo(LocaleInfo& info, LCID locale) {
    // Longer than the items can be, so that a long item is cut here rather
    // than refused by the platform.
    WCHAR b[80];
    // Each separator takes the item's first character and keeps its earlier value when the item is
    // empty or unreadable.
    if (ReadItem(locale, LOCALE_SDECIMAL, b, 80) && b[0]) info.decimalSeparator = b[0];
    if (ReadItem(locale, LOCALE_SLIST, b, 80) && b[0]) info.listSeparator = b[0];
    if (ReadItem(locale, LOCALE_STHOUSAND, b, 80) && b[0]) info.thousandsSeparator = b[0];
    if (ReadItem(locale, LOCALE_SDATE, b, 80) && b[0]) info.dateSeparator = b[0];
    if (ReadItem(locale, LOCALE_STIME, b, 80) && b[0]) info.timeSeparator = b[0];
    // Only a leading digit counts; anything else leaves the order as it was.
    if (ReadItem(locale, LOCALE_IDATE, b, 80) && IsDigit16(b[0])) info.shortDateOrder = uint8_t(b[0] - u'0');
    if (ReadItem(locale, LOCALE_ILDATE, b, 80) && IsDigit16(b[0])) info.longDateOrder = uint8_t(b[0] - u'0');
    // Any readable item sets hour24: 1 for a leading '1', otherwise 0.
    if (ReadItem(locale, LOCALE_ITIME, b, 80)) info.hour24 = b[0] == u'1' ? 1 : 0;
    if (ReadItem(locale, LOCALE_SCURRENCY, b, 80)) {
        // The symbol is cut to 5 characters and its length counted from the cut copy.
        CopyCut(info.currency, b, 6);
        info.currencyLength = uint32_t(wcslen(info.currency));
    }
    if (ReadItem(locale, LOCALE_ICURRENCY, b, 80) && IsDigit16(b[0])) info.currencyPosition = uint8_t(b[0] - u'0');
    if (ReadItem(locale, LOCALE_INEGCURR, b, 80) && IsDigit16(b[0])) {
        int v = 0;
        // Reads the leading digits: "14" gives 14; the loop stops once the value reaches 100.
        for (int i = 0; IsDigit16(b[i]) && v < 100; ++i) v = v * 10 + (b[i] - u'0');
        info.negativeCurrency = uint8_t(v);
    }
    if (ReadItem(locale, LOCALE_S1159, b, 80)) CopyCut(info.am, b, 15);
    if (ReadItem(locale, LOCALE_S2359, b, 80)) CopyCut(info.pm, b, 15);
    info.runtimePoint = u'.';
    // Last, so the patterns use the separators and order just read.
    BuildLocalePatterns(info);
}

void MakeNumberFormat(NumberFormatRec& rec, bool general, bool thousands, int decimals, const WCHAR* positivePrefix,
                      const WCHAR* positiveSuffix, const WCHAR* negativePrefix, const WCHAR* negativeSuffix) {
    // Overwrites rec without freeing its texts, which stay with whoever took a copy of it, such as
    // a table.
    rec = NumberFormatRec{};
    rec.kind = kFormatNumber;
    rec.general = general ? 1 : 0;
    rec.thousands = thousands ? 1 : 0;
    // Clamped to 0..255: -3 gives 0, 300 gives 255.
    rec.decimals = uint8_t(decimals < 0 ? 0 : decimals > 255 ? 255 : decimals);
    rec.percent = (ContainsPercent(positivePrefix) || ContainsPercent(positiveSuffix) ||
                   ContainsPercent(negativePrefix) || ContainsPercent(negativeSuffix))
                      ? 1
                      : 0;
    // StrDup stores null for a null or empty affix, so both later compare equal.
    rec.texts[0] = StrDup(positivePrefix);
    rec.texts[1] = StrDup(positiveSuffix);
    rec.texts[2] = StrDup(negativePrefix);
    rec.texts[3] = StrDup(negativeSuffix);
}

void MakeDateTimeFormat(NumberFormatRec& rec, const WCHAR* datePattern, const WCHAR* timePattern) {
    rec = NumberFormatRec{};
    rec.kind = kFormatDateTime;
    rec.texts[0] = StrDup(datePattern);
    rec.texts[1] = StrDup(timePattern);
}

void MakeTextFormat(NumberFormatRec& rec) {
    rec = NumberFormatRec{};
    rec.kind = kFormatText;
}

void FreeNumberFormatTexts(NumberFormatRec& rec) {
    // Each pointer is nulled after freeing, so a second call frees nothing.
    for (WCHAR*& t : rec.texts) {
        HeapFreeBlock(t);
        t = nullptr;
    }
    HeapFreeBlock(rec.code);
    rec.code = nullptr;
}

bool OptTextsEqual(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) return !a && !b;
    return wcscmp(a, b) == 0;
}

bool NumberFormatsEqual(const NumberFormatRec& a, const NumberFormatRec& b) {
    // Kind, general and code are compared for every kind, other fields only where the kind uses
    // them; two text formats are equal on these alone.
    if (a.kind != b.kind || a.general != b.general || !OptTextsEqual(a.code, b.code)) return false;
    switch (a.kind) {
        case kFormatNumber:
            return a.decimals == b.decimals && a.percent == b.percent && a.thousands == b.thousands &&
                   OptTextsEqual(a.texts[0], b.texts[0]) && OptTextsEqual(a.texts[1], b.texts[1]) &&
                   OptTextsEqual(a.texts[2], b.texts[2]) && OptTextsEqual(a.texts[3], b.texts[3]);
        case kFormatDateTime:
            return OptTextsEqual(a.DatePattern(), b.DatePattern()) && OptTextsEqual(a.TimePattern(), b.TimePattern());
        default: return true;
    }
}

namespace {

// The record takes the place of the entry at index, whose texts it frees.
void ReplaceNumberFormat(NumberFormatTable& table, NumberFormatRec& rec, int32_t index) {
    // The table now owns the texts rec points to; the caller must not free them.
    FreeNumberFormatTexts(table[index]);
    table[index] = rec;
}

// The record goes at the table's end; false, its texts freed, when the
// table cannot grow.
bool AppendNumberFormat(NumberFormatTable& table, NumberFormatRec& rec) {
    if (ArraySetAtGrow(table, table.size, rec)) return true;
    FreeNumberFormatTexts(rec);
    return false;
}

}  // namespace

int32_t InternNumberFormat(NumberFormatTable& table, NumberFormatRec& rec, int32_t index) {
    if (index >= 0 && index < table.size) {
        ReplaceNumberFormat(table, rec, index);
        return index;
    }
    // Only a negative index searches for an equal entry; an index at or past the end appends at
    // once.
    if (index < 0) {
        for (int32_t i = 0; i < table.size; ++i)
            if (NumberFormatsEqual(table[i], rec)) {
                // The equal entry stands for the record, whose texts would
                // otherwise stay on the heap with nobody holding them.
                FreeNumberFormatTexts(rec);
                return i;
            }
    }
    // On failure 0 is returned and rec's texts are already freed. With 16 entries and no equal
    // one, the record goes at 16 and 16 is returned.
    return AppendNumberFormat(table, rec) ? table.size - 1 : 0;
}

uint64_t NumberFormatHash(const NumberFormatRec& rec) {
    // FNV-1a's offset basis and prime, mixed over whole values. It hashes exactly what
    // NumberFormatsEqual compares, so equal records hash alike.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    auto text = [&](const WCHAR* t) { mix(t ? std::hash<std::u16string_view>{}(t) : 0); };
    mix(rec.kind);
    mix(rec.general);
    text(rec.code);
    switch (rec.kind) {
        case kFormatNumber:
            mix(rec.decimals);
            mix(rec.percent);
            mix(rec.thousands);
            for (const WCHAR* t : rec.texts) text(t);
            break;
        case kFormatDateTime:
            text(rec.DatePattern());
            text(rec.TimePattern());
            break;
        default: break;
    }
    return h;
}

int32_t NumberFormatIndex::Intern(NumberFormatTable& table, NumberFormatRec& rec, int32_t index) {
    CatchUp(table);
    const uint64_t hash = NumberFormatHash(rec);
    if (index >= 0 && index < table.size) {
        // The old hash must come from the entry's content before it is replaced.
        Erase(NumberFormatHash(table[index]), index);
        ReplaceNumberFormat(table, rec, index);
        Insert(hash, index);
        return index;
    }
    if (index < 0) {
        // Only entries sharing the hash are compared in full; the lists are sorted, so the lowest
        // equal index wins.
        const auto found = entries_.find(hash);
        if (found != entries_.end())
            for (int32_t i : found->second)
                if (NumberFormatsEqual(table[i], rec)) {
                    FreeNumberFormatTexts(rec);
                    return i;
                }
    }
    if (!AppendNumberFormat(table, rec)) return 0;
    Insert(hash, table.size - 1);
    // Keeps CatchUp from inserting the new entry a second time.
    indexed_ = table.size;
    return table.size - 1;
}

void NumberFormatIndex::Reset() {
    entries_.clear();
    table_ = nullptr;
    indexed_ = 0;
}

void NumberFormatIndex::CatchUp(const NumberFormatTable& table) {
    // Another table, or one that shrank, rebuilds the whole index.
    if (table_ != &table || table.size < indexed_) {
        Reset();
        table_ = &table;
    }
    for (; indexed_ < table.size; ++indexed_) Insert(NumberFormatHash(table[indexed_]), indexed_);
}

void NumberFormatIndex::Insert(uint64_t hash, int32_t entry) {
    std::vector<int32_t>& list = entries_[hash];
    // Keeps each list sorted ascending, as Erase's binary search needs.
    list.insert(std::lower_bound(list.begin(), list.end(), entry), entry);
}

void NumberFormatIndex::Erase(uint64_t hash, int32_t entry) {
    const auto found = entries_.find(hash);
    if (found == entries_.end()) return;
    std::vector<int32_t>& list = found->second;
    const auto at = std::lower_bound(list.begin(), list.end(), entry);
    // An entry not listed is ignored; an emptied list leaves the map.
    if (at != list.end() && *at == entry) list.erase(at);
    if (list.empty()) entries_.erase(found);
}

int32_t AppendDefaultNumberFormats(NumberFormatTable& table, const LocaleInfo& locale) {
    auto add = [&](NumberFormatRec rec) {
        if (!ArraySetAtGrow(table, table.size, rec)) FreeNumberFormatTexts(rec);
    };
    NumberFormatRec r;
    MakeNumberFormat(r, true, false, 0, nullptr, nullptr, nullptr, nullptr);
    add(r);
    MakeNumberFormat(r, false, false, 0, nullptr, nullptr, u"-", nullptr);
    add(r);
    MakeNumberFormat(r, false, false, 2, nullptr, nullptr, u"-", nullptr);
    add(r);

    // Currency: the symbol, with a blank on the number's side for positions
    // 2 and 3; the parenthesised negative forms 0, 4, 14 and 15.
    WCHAR c[8];
    int n = 0;
    // At most one blank and 5 symbol characters, within c's 8 units.
    if (locale.currencyPosition == 3) c[n++] = u' ';
    for (int i = 0; i < 5 && locale.currency[i]; ++i) c[n++] = locale.currency[i];
    if (locale.currencyPosition == 2) c[n++] = u' ';
    c[n] = 0;
    int neg = locale.negativeCurrency;
    // With "$", position 0 and form 0: prefix "$", negative "($" and ")". Position 3 with "kr" and
    // form 8: suffix " kr", negative prefix "-".
    bool paren = neg == 0 || neg == 4 || neg == 14 || neg == 15;
    // Positions 0 and 2 put the symbol first; any other position puts it after.
    bool prefix = locale.currencyPosition == 0 || locale.currencyPosition == 2;
    WCHAR negPrefix[12], negSuffix[12];
    if (prefix) {
        wcscpy(negPrefix, paren ? u"(" : u"-");
        wcscat(negPrefix, c);
        wcscpy(negSuffix, paren ? u")" : u"");
    } else {
        wcscpy(negPrefix, paren ? u"(" : u"-");
        wcscpy(negSuffix, c);
        if (paren) wcscat(negSuffix, u")");
    }
    for (int decimals : {0, 2}) {
        MakeNumberFormat(r, false, true, decimals, prefix ? c : nullptr, prefix ? nullptr : c, negPrefix, negSuffix);
        add(r);
    }
    MakeNumberFormat(r, false, false, 2, nullptr, u"%", u"-", u"%");
    add(r);

    const auto& p = locale.patterns;
    struct DateTime {
        int date;
        int time;
    };
    // A -1 part passes null, so that format has no date or no time.
    static const DateTime kDateTimes[] = {
        {kPatternShortDate, -1},       {kPatternDayMonthYear, -1},  {kPatternDayMonth, -1},
        {kPatternMonthYear, -1},       {-1, kPatternTimeAmPm},      {-1, kPatternTime24},
        {-1, kPatternTimeSecondsAmPm}, {-1, kPatternTimeSeconds24}, {kPatternShortDate, kPatternTime24},
    };
    for (const DateTime& dt : kDateTimes) {
        MakeDateTimeFormat(r, dt.date >= 0 ? p[dt.date] : nullptr, dt.time >= 0 ? p[dt.time] : nullptr);
        add(r);
    }
    MakeTextFormat(r);
    add(r);
    // When every append succeeds, 16 formats are added and the last, the text format, is returned.
    return table.size - 1;
}

void FreeNumberFormatTable(NumberFormatTable& table) {
    for (int32_t i = 0; i < table.size; ++i) FreeNumberFormatTexts(table[i]);
    ArrayFree(table);
}

bool DeleteNumberFormatFrom(NumberFormatTable& table, StyleTable& styles, int32_t lastBuiltIn, int32_t index) {
    // Built-in formats and indices outside the table are never deleted.
    if (index <= lastBuiltIn || index >= table.size) return false;
    for (int32_t i = 0; i < styles.size; ++i) {
        // Styles on the deleted format fall back to 0, later ones move down one: deleting 17 turns
        // 17 into 0 and 20 into 19.
        uint16_t& f = styles[i].w[1];
        if (f == index) f = 0;
        else if (f > index) --f;
    }
    FreeNumberFormatTexts(table[index]);
    // A NumberFormatIndex over this table sees it shrink and rebuilds on its next CatchUp.
    ArrayRemoveAt(table, index);
    return true;
}
