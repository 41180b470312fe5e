#include "platform/controls/edit_lines.h"

#include <algorithm>

namespace controls {

namespace {

// How much of a paragraph a line's breaking first measures: a few lines'
// worth, so a long paragraph costs a line what a short one does. More is
// taken when the line reaches past it.
constexpr size_t kFirstWindow = 128;

struct LineStep {
    EditLine line;
    size_t next;  // where the next line starts
    bool last;    // no line follows
};

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// The line that runs from p to the end of its paragraph at e.
LineStep ToParagraphEnd(const std::u16string& text, size_t p, size_t e) {
    if (e >= text.size()) return {EditLine{p, e - p, text.size() + 1}, text.size(), true};
    size_t next = e + ((text[e] == u'\r' && e + 1 < text.size() && text[e + 1] == u'\n') ? 2 : 1);
    return {EditLine{p, e - p, e + 2}, next, false};
}

// The line that starts at p, which must be where a line starts.
LineStep LineFrom(const LineBreaking& b, size_t p) {
    const std::u16string& text = b.text;
    size_t window = kFirstWindow;
    size_t e = p;  // the paragraph's end, once found; else how far it was looked for
    for (;;) {
        size_t limit = std::min(text.size(), p + window);
        while (e < limit && !IsBreak(text[e])) ++e;
        bool paragraphEnds = e < limit || limit == text.size();
        if (b.wrapWidth > 0 && e > p) {
            size_t length = e - p;
            int fitted = 0;
            SIZE s{};
            GetTextExtentExPointW(b.dc, b.shown.data() + p, int(length), b.wrapWidth, &fitted, nullptr, &s);
            size_t fit = size_t(fitted);
            if (fit < length) {
                // Cut after the last blank that fits, else where the width runs out.
                size_t cut = std::max<size_t>(fit, 1);
                size_t blank = cut;
                while (blank > 0 && text[p + blank] != u' ' && text[p + blank - 1] != u' ') --blank;
                if (blank > 0) {
                    cut = blank;
                    while (p + cut < e && text[p + cut] == u' ') ++cut;  // blanks stay at the line's end
                }
                size_t looked = std::max(cut, std::max<size_t>(fit, 1));
                if (p + cut < e) return {EditLine{p, cut, p + looked + 2}, p + cut, false};
                // The blanks ran to the end of what was measured.
            }
            if (paragraphEnds) return ToParagraphEnd(text, p, e);
        } else if (paragraphEnds) {
            return ToParagraphEnd(text, p, e);
        }
        window *= 4;
    }
}

}  // namespace

std::vector<EditLine> BreakLines(const LineBreaking& b) {
    std::vector<EditLine> lines;
    for (size_t p = 0;;) {
        LineStep step = LineFrom(b, p);
        lines.push_back(step.line);
        if (step.last) break;
        p = step.next;
    }
    return lines;
}

void RebreakLines(std::vector<EditLine>& lines, const LineBreaking& b, size_t at, size_t removed, size_t inserted) {
    // The first line that looked at the changed text; those before it stand.
    size_t first = LineOf(lines, at);
    while (first > 0 && lines[first - 1].reach > at) --first;
    // Break from there until a line starts, past the change, where an old
    // one did (old positions past the change move by inserted - removed):
    // from that line on the old lines hold.
    std::vector<EditLine> fresh;
    size_t kept = first;  // the first old line kept
    for (size_t p = lines[first].start;;) {
        if (p >= at + inserted) {
            while (kept < lines.size() && lines[kept].start + inserted < p + removed) ++kept;
            if (kept < lines.size() && lines[kept].start + inserted == p + removed) break;
        }
        LineStep step = LineFrom(b, p);
        fresh.push_back(step.line);
        if (step.last) {
            kept = lines.size();
            break;
        }
        p = step.next;
    }
    for (size_t i = kept; i < lines.size(); ++i) {
        lines[i].start = lines[i].start + inserted - removed;
        lines[i].reach = lines[i].reach + inserted - removed;
    }
    size_t replaced = kept - first;
    size_t common = std::min(replaced, fresh.size());
    std::copy_n(fresh.begin(), common, lines.begin() + long(first));
    if (fresh.size() > replaced)
        lines.insert(lines.begin() + long(first + common), fresh.begin() + long(common), fresh.end());
    else lines.erase(lines.begin() + long(first + common), lines.begin() + long(kept));
}

size_t LineOf(const std::vector<EditLine>& lines, size_t pos) {
    auto it = std::upper_bound(lines.begin(), lines.end(), pos,
                               [](size_t p, const EditLine& line) { return p < line.start; });
    return it == lines.begin() ? 0 : size_t(it - lines.begin()) - 1;
}

}  // namespace controls
