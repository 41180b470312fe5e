#include "calculator/view/parts/answer_format.h"

#include <cmath>
#include <cstdio>

#include "calculator/res/ids.h"
#include "calculator/res/texts.h"
#include "platform/base/text.h"

namespace {

bool FixedForm(double v) {
    return v >= -999999999999999.0 && v <= 999999999999999.0 && (v == 0 || std::fabs(v) >= 1e-15);
}

bool IsFigures(int figures) { return figures == 1 || figures == 3 || figures == 5 || figures == 7 || figures == 9; }

std::u16string Ascii(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p) out += char16_t(static_cast<unsigned char>(*p));
    return out;
}

// printf of one double with "%.<figures>f" or "%.<figures>e" (fixed: when
// the value has one); the largest fixed value has 15 digits before the point
// and 9 after.
std::u16string Printf(const char* prefix, int number, double value, int figures, bool fixed) {
    char format[32];
    std::snprintf(format, sizeof format, "%s%%.%d%c", prefix, figures, fixed ? 'f' : 'e');
    char out[96];
    if (prefix[0]) std::snprintf(out, sizeof out, format, number, value);
    else std::snprintf(out, sizeof out, format, value);
    return Ascii(out);
}

}  // namespace

std::u16string FormatByFigures(double value, int figures) {
    if (!IsFigures(figures)) return u"";
    return Printf("", 0, value, figures, FixedForm(value));
}

std::vector<std::u16string> NarrowerForms(double value, int figures) {
    if (!IsFigures(figures)) return {u""};
    std::vector<std::u16string> forms;
    for (bool fixed : {true, false}) {
        if (fixed && !FixedForm(value)) continue;
        for (int decimals = figures; decimals >= 0; --decimals) forms.push_back(Printf("", 0, value, decimals, fixed));
    }
    return forms;
}

std::u16string HistoryExpressionLine(int number, const std::u16string& expression) {
    char head[32];
    std::snprintf(head, sizeof head, "EQT %d : ", number);
    return Ascii(head) + expression;
}

std::u16string HistoryAnswerLine(int number, double value, int figures) {
    if (!IsFigures(figures)) {
        char head[32];
        std::snprintf(head, sizeof head, "ANS %d : ", number);
        return Ascii(head);
    }
    return Printf("ANS %d : ", number, value, figures, FixedForm(value));
}

std::u16string EntryWithAnswer(const std::u16string& expression, const std::u16string& answer) {
    // 29 - L blanks, L the answer's length plus its CR LF; the last blank is
    // then replaced by the answer, so 26 - length blanks stay. An answer with
    // no room for one blank starts a line of its own: the edit would break
    // the number itself where the line ends.
    // The label is "Answer:" in English; a label of another length moves the
    // answer's column by as much, so the answer still ends where it did.
    const std::u16string label = numora_texts::Text(IDS_ANSWER_LABEL);
    const int blanks = 29 - int(answer.size() + 2) - (int(label.size()) - 7);
    std::u16string text = expression + u"\r\n" + label;
    if (blanks > 1) text.append(size_t(blanks - 1), u' ');
    else text += u"\r\n";
    return text + answer + u"\r\n";
}

std::u16string HistoryLineValue(const std::u16string& line) {
    const size_t colon = line.find(u':');
    if (colon == std::u16string::npos) return line;
    return colon + 2 <= line.size() ? line.substr(colon + 2) : std::u16string();
}
