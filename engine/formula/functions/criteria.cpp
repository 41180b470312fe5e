/*
 * Turns one criterion value into a test that is then run cell by cell. The constructor decides,
 * once per call, the operator, the kind of value compared with (number, text, truth value, error
 * or nothing), the upper-case text and whether empty cells match. Matches then reads each cell:
 * empty cells take the stored answer, cells of the criterion's kind go through Compare or
 * TextMatches, and other cells match only under <>. WildcardMatches serves = and <> texts that
 * hold * ? or ~.
 */
#include "engine/formula/functions/criteria.h"

#include <string_view>

#include "engine/formula/evalconvert.h"
#include "engine/formula/evalstack.h"
#include "platform/base/text.h"

namespace {

// Pairs an operator's leading text with its Op, stored as uint8_t so the table can be constexpr
// here.
struct Operator {
    std::u16string_view text;
    uint8_t op;  // Criterion::Op
};

// Excel's error texts, as a criterion names an error to match.
constexpr struct {
    std::u16string_view text;
    uint32_t code;
} kErrorTexts[] = {
    {u"#NULL!", kValueErrNull}, {u"#DIV/0!", kValueErrDiv0}, {u"#VALUE!", kValueErrValue}, {u"#REF!", kValueErrRef},
    {u"#NAME?", kValueErrName}, {u"#NUM!", kValueErrNum},    {u"#N/A", kValueErrNA},
};

// Three-way order of two numbers, the int that Compare reads.
int Order(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

bool WildcardMatches(std::u16string_view pattern, std::u16string_view text) {
    // Greedy, going back to the last star on a mismatch: each star's run
    // grows by one unit at a time, never retried from the start.
    size_t p = 0, t = 0;
    // starP is the pattern position just after the last star and starT the text position where
    // that star's run ends; npos means no star yet, so a mismatch fails at once.
    size_t starP = std::u16string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const char16_t c = pattern[p];
            if (c == u'*') {
                starP = ++p;
                starT = t;
                continue;
            }
            if (c == u'?') {
                ++p;
                ++t;
                continue;
            }
            // A ~ that ends the pattern has nothing to escape and is matched as a plain ~.
            const bool escaped = c == u'~' && p + 1 < pattern.size();
            const char16_t want = escaped ? pattern[p + 1] : c;
            // Only the text unit is folded: the pattern was folded when the criterion was read.
            if (want == ToUpper16(text[t])) {
                p += escaped ? 2 : 1;
                ++t;
                continue;
            }
        }
        if (starP == std::u16string_view::npos) return false;
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

Criterion::Criterion(const CellValue& criterion) {
    switch (criterion.Type()) {
        case kValueNumber:
        case kValueDate:
            kind_ = Kind::Number;
            number_ = criterion.Number();
            return;
        case kValueBool:
            kind_ = Kind::Bool;
            code_ = criterion.Bool() ? 1 : 0;
            return;
        case kValueError:
            kind_ = Kind::Error;
            code_ = criterion.ErrorCode();
            return;
        case kValueText: break;
        default:
            // An empty criterion cell asks for empty cells.
            kind_ = Kind::Blank;
            matchesEmpty_ = true;
            return;
    }
    std::u16string_view text = ValueText(EvalSession(), criterion);
    // Two-unit operators come before their one-unit prefixes, so "<=5" is read as <= and 5, not as
    // < and "=5".
    static constexpr Operator kOperators[] = {
        {u"<>", uint8_t(Op::NotEqual)}, {u"<=", uint8_t(Op::LessEqual)}, {u">=", uint8_t(Op::GreaterEqual)},
        {u"<", uint8_t(Op::Less)},      {u">", uint8_t(Op::Greater)},    {u"=", uint8_t(Op::Equal)},
    };
    for (const Operator& o : kOperators) {
        if (text.starts_with(o.text)) {
            op_ = Op(o.op);
            text.remove_prefix(o.text.size());
            break;
        }
    }
    if (text.empty()) {
        // = or <> alone, or the empty text: empty cells, or all the others.
        kind_ = Kind::Blank;
        // "" or "=" keeps Op::Equal and matches empty cells; "<>" matches every cell that is not
        // empty.
        matchesEmpty_ = op_ == Op::Equal;
        return;
    }
    for (const auto& e : kErrorTexts) {
        if (CompareNoCase(text, e.text) == 0) {
            kind_ = Kind::Error;
            code_ = e.code;
            matchesEmpty_ = op_ == Op::NotEqual;
            return;
        }
    }
    // The rest as the user would type it: a number, a date, a truth value.
    const std::u16string rest(text);
    CellValue read;
    // The rest is read as cell input at the current cell, so ">1/2" can become a date or a
    // fraction as typing it would.
    EvalReadInput(EvalSession(), rest.c_str(), EvalCurrentCell(), read);
    switch (read.Type()) {
        case kValueNumber:
        case kValueDate:
            kind_ = Kind::Number;
            number_ = read.Number();
            // A number written as text also matches that text in a cell.
            text_ = ToUpper(text);
            break;
        case kValueBool:
            kind_ = Kind::Bool;
            code_ = read.Bool() ? 1 : 0;
            break;
        default:
            kind_ = Kind::Text;
            text_ = ToUpper(text);
            wildcard_ =
                (op_ == Op::Equal || op_ == Op::NotEqual) && text_.find_first_of(u"*?~") != std::u16string::npos;
            break;
    }
    EvalReleaseValue(read);
    // Any criterion that reaches here lets an empty cell match only under <>: ">5" skips empty
    // cells, "<>5" takes them.
    matchesEmpty_ = op_ == Op::NotEqual;
}

// Maps an order onto the operator: order -1 under <= gives true, under > false.
bool Criterion::Compare(int order) const {
    switch (op_) {
        case Op::Equal: return order == 0;
        case Op::NotEqual: return order != 0;
        case Op::Less: return order < 0;
        case Op::LessEqual: return order <= 0;
        case Op::Greater: return order > 0;
        case Op::GreaterEqual: return order >= 0;
    }
    return false;
}

// A null cell text counts as empty; without wildcards the lengths must agree before the
// unit-by-unit compare.
bool Criterion::TextMatches(const WCHAR* text) const {
    const std::u16string_view cell(text ? text : u"");
    if (wildcard_) {
        return WildcardMatches(text_, cell);
    }
    if (cell.size() != text_.size()) return false;
    for (size_t i = 0; i < cell.size(); ++i)
        if (ToUpper16(cell[i]) != text_[i]) return false;
    return true;
}

bool Criterion::Matches(const CellValue& cell) const {
    const ValueType t = cell.Type();
    if (t == kValueEmpty) return matchesEmpty_;
    // A cell of another kind than the criterion's is "not equal" to it and
    // in no order with it.
    switch (kind_) {
        case Kind::Number:
            if (t == kValueNumber || t == kValueDate) return Compare(Order(cell.Number(), number_));
            // Only a number read from text carries text_, so "=5" matches a cell holding the text
            // 5, while the value 5 does not.
            if (t == kValueText && !text_.empty() && (op_ == Op::Equal || op_ == Op::NotEqual))
                return TextMatches(ValueText(EvalSession(), cell)) == (op_ == Op::Equal);
            return op_ == Op::NotEqual;
        case Kind::Text:
            if (t != kValueText) return op_ == Op::NotEqual;
            if (op_ == Op::Equal) return TextMatches(ValueText(EvalSession(), cell));
            if (op_ == Op::NotEqual) return !TextMatches(ValueText(EvalSession(), cell));
            return Compare(CompareNoCase(ValueText(EvalSession(), cell), text_));
        case Kind::Bool:
            // FALSE orders before TRUE, as 0 before 1.
            if (t == kValueBool) return Compare(int(cell.Bool() ? 1 : 0) - int(code_));
            return op_ == Op::NotEqual;
        case Kind::Error:
            // Under any operator but <> the codes must be equal; under <> they must differ.
            if (t == kValueError) return (cell.ErrorCode() == code_) == (op_ != Op::NotEqual);
            return op_ == Op::NotEqual;
        case Kind::Blank:
            // The empty criterion under = also takes text cells whose text is empty; empty cells
            // were answered above.
            if (op_ == Op::Equal) return t == kValueText && ValueText(EvalSession(), cell)[0] == 0;
            return op_ == Op::NotEqual;
    }
    return false;
}
