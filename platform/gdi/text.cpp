// Text output and measurement: ExtTextOutW, DrawTextW and the metrics calls.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <set>
#include <string>

#include "platform/base/text.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/print_draw.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/recorder.h"

using namespace gdi::detail;
using gdi::testing::DrawKind;
using gdi::testing::DrawRecord;

namespace {

size_t Length(LPCWSTR text, int count) {
    if (!text) return 0;
    if (count >= 0) return size_t(count);
    size_t n = 0;
    while (text[n] && n < (size_t(1) << 30)) ++n;
    return n;
}

void RecordText(const Dc& dc, const char* call, RECT box, std::u16string_view text, UINT format, bool opaque) {
    if (!RecorderOn()) return;
    DrawRecord rec{};
    rec.kind = DrawKind::Text;
    rec.hdc = reinterpret_cast<HDC>(dc.handle);
    rec.call = call;
    rec.rect = box;
    rec.colour = dc.st.text;
    rec.bkColour = dc.st.bk;
    rec.opaque = opaque;
    rec.text = std::u16string(text);
    rec.font = dc.st.font->lf;
    rec.format = format;
    Record(std::move(rec));
}

// Draws one run of text at device position (x, top) (top of the cell).
// `clip` (device units) limits it; `fill` is painted with the background
// colour first. `underlineAt` marks a character to underline (mnemonics).
void DrawRun(Dc& dc, FontImpl& font, const Layout& layout, std::u16string_view text, int x, int top, const RECT* clip,
             const RECT* fill, long underlineAt = -1) {
    int baseline = top + font.ascent;
    // Underline and strike-out bars, and the mnemonic underline.
    std::vector<RECT> bars;
    int thick = std::max(1, int(std::lround(font.em / 14)));
    if (font.lf.lfUnderline) bars.push_back(RECT{x, baseline + 1, x + layout.width, baseline + 1 + thick});
    if (font.lf.lfStrikeOut) {
        int sy = baseline - std::max(1, font.ascent * 3 / 10);
        bars.push_back(RECT{x, sy, x + layout.width, sy + thick});
    }
    if (underlineAt >= 0) {
        for (size_t i = 0; i < layout.glyphs.size(); ++i) {
            const PlacedGlyph& g = layout.glyphs[i];
            if (long(g.index) != underlineAt) continue;
            int end = i + 1 < layout.glyphs.size() ? layout.glyphs[i + 1].x : layout.width;
            bars.push_back(RECT{x + g.x, baseline + 1, x + end, baseline + 1 + thick});
        }
    }

    if (dc.type == DcType::Printer) return PrintText(dc, font, layout, text, x, baseline, clip, fill, bars);

    DrawScope scope(dc);
    if (!scope.ok()) return;
    Target& t = scope.t();
    uint32_t textPx = MapColour(t, dc.st.text);
    if (fill && !IsRectEmpty(fill)) {
        Ink bk;
        bk.colour = MapColour(t, dc.st.bk);
        RECT f = *fill;
        if (clip) IntersectRect(&f, &f, clip);
        FillDeviceRows(t, f, bk);
    }
    // The glyphs' own box, for the dirty area.
    RECT box{x - 2, top - 2, x + layout.width + 2 + int(font.em / 3), top + font.Height() + 2};
    if (clip) IntersectRect(&box, &box, clip);
    RECT sbox = ToSurface(t, box);
    bool any = false;
    for (const RECT& c : t.clip) {
        RECT r;
        if (IntersectRect(&r, &sbox, &c)) any = true;
    }
    if (!any || layout.glyphs.empty()) return;
    cairo_surface_mark_dirty(t.surface);
    cairo_t* cr = cairo_create(t.surface);
    for (const RECT& c : t.clip) {
        RECT r;
        if (IntersectRect(&r, &sbox, &c)) AddRect(cr, t.scale.Surface(r));
    }
    cairo_clip(cr);
    cairo_set_source_rgb(cr, ((textPx >> 16) & 0xFF) / 255.0, ((textPx >> 8) & 0xFF) / 255.0, (textPx & 0xFF) / 255.0);
    if (t.scale.One()) {
        cairo_translate(cr, t.ox, t.oy);
        ShowLayout(cr, font, layout, text, x, baseline, false);
    } else {
        // The glyphs at the surface's own resolution, each at its device pixel.
        ShowLayout(cr, font, layout, text, x + t.ox, baseline + t.oy, false, t.scale);
    }
    cairo_destroy(cr);
    cairo_surface_flush(t.surface);
    MarkDirty(t, sbox.left, sbox.top, sbox.right, sbox.bottom);
    Ink ink;
    ink.colour = textPx;
    for (RECT b : bars) {
        if (clip) IntersectRect(&b, &b, clip);
        FillDeviceRows(t, b, ink);
    }
}

std::shared_ptr<FontImpl> DcFont(Dc& dc) { return Realise(*dc.st.font); }

}  // namespace

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const int* dx) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (!text) count = 0;
    std::u16string_view s(text ? text : u"", count);
    auto font = DcFont(*dc);
    Layout layout = LayOut(*font, s, dx);
    UINT align = dc->st.align;
    if (align & TA_UPDATECP) x = dc->st.cur.x, y = dc->st.cur.y;
    int left = x;
    if ((align & TA_CENTER) == TA_CENTER) left = x - layout.width / 2;
    else if (align & TA_RIGHT) left = x - layout.width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE) top = y - font->ascent;
    else if (align & TA_BOTTOM) top = y - font->Height();
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_CENTER) {
        } else if (align & TA_RIGHT) {
            dc->st.cur.x = left;
        } else {
            dc->st.cur.x = left + layout.width;
        }
    }
    POINT vp = dc->st.viewport;
    RECT box{left + vp.x, top + vp.y, left + layout.width + vp.x, top + font->Height() + vp.y};
    RECT drc{};
    if (rc) drc = RECT{rc->left + vp.x, rc->top + vp.y, rc->right + vp.x, rc->bottom + vp.y};
    bool opaqueRect = (options & ETO_OPAQUE) && rc;
    bool opaqueBox = !opaqueRect && dc->st.bkMode == OPAQUE && !s.empty();
    RecordText(*dc, "ExtTextOutW", box, s, options, opaqueRect || opaqueBox);
    const RECT* clip = (options & ETO_CLIPPED) && rc ? &drc : nullptr;
    const RECT* fill = opaqueRect ? &drc : (opaqueBox ? &box : nullptr);
    DrawRun(*dc, *font, layout, s, box.left, box.top, clip, fill);
    return TRUE;
}

namespace {

struct DrawLine {
    std::u16string text;
    size_t from = 0;     // where text starts in the text drawn
    long mnemonic = -1;  // index in text of the underlined character
    int width = 0;
};

bool HighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool LowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The widths of a text's stretches, summed from its characters' advances,
// which are measured once: wrapping and shortening a long text then cost no
// measuring of each candidate line anew (which made them quadratic). Each
// stretch comes out as LayOut and tab expansion give it measured alone: tabs
// (with tab stops every `tab` pixels) expand from the stretch's start, and a
// surrogate pair cut at the stretch's end counts as its lone first half. A
// stretch never starts inside a pair: lines start after a break or a blank.
class Widths {
public:
    Widths(FontImpl& font, std::u16string_view text, int tab) : font_(font), text_(text), tab_(tab) {
        const Layout whole = LayOut(font, text);
        advance_.assign(text.size(), 0);
        for (size_t i = 0; i < whole.glyphs.size(); ++i) {
            const PlacedGlyph& g = whole.glyphs[i];
            const int next = i + 1 < whole.glyphs.size() ? whole.glyphs[i + 1].x : whole.width;
            advance_[g.index] = next - g.x;  // a pair's second unit adds nothing
        }
    }

    // A walk along the text from a stretch's start; Until(to) is the width
    // of the stretch up to `to`, which never goes back.
    class Walk {
    public:
        Walk(const Widths& widths, size_t start) : w_(widths), at_(start) {
            assert(start == 0 || start >= w_.text_.size() || !LowSurrogate(w_.text_[start]) ||
                   !HighSurrogate(w_.text_[start - 1]));
        }
        int Until(size_t to) {
            for (; at_ < to; ++at_) {
                if (w_.tab_ > 0 && w_.text_[at_] == u'\t') x_ = (x_ / w_.tab_ + 1) * w_.tab_;
                else x_ += w_.advance_[at_];
            }
            return w_.CutsPair(to) ? x_ - w_.advance_[to - 1] + w_.LoneAdvance(to - 1) : x_;
        }

    private:
        const Widths& w_;
        size_t at_;
        int x_ = 0;
    };

    int Width(size_t from, size_t to) const { return Walk(*this, from).Until(to); }

private:
    bool CutsPair(size_t to) const {
        return to > 0 && to < text_.size() && HighSurrogate(text_[to - 1]) && LowSurrogate(text_[to]);
    }
    int LoneAdvance(size_t i) const { return LayOut(font_, text_.substr(i, 1)).width; }

    FontImpl& font_;
    std::u16string_view text_;
    int tab_;
    std::vector<int> advance_;  // per UTF-16 unit
};

// The longest start of the line that, followed by "...", fits `room` (the
// whole line when nothing fits), each start measured from one walk.
size_t FittingStart(const Widths& widths, const DrawLine& line, int dots, int room) {
    std::vector<int> upTo(line.text.size() + 1);
    Widths::Walk walk(widths, line.from);
    for (size_t k = 0; k < upTo.size(); ++k) upTo[k] = walk.Until(line.from + k);
    size_t k = line.text.size();
    while (k > 0 && upTo[k] + dots > room) --k;
    return k;
}

}  // namespace

namespace {

// A text without its prefix characters: "&x" underlines x, "&&" is one "&".
struct Unprefixed {
    std::u16string text;
    long mnemonic = -1;  // index of the underlined character
};

Unprefixed StripPrefixes(std::u16string_view src, UINT format) {
    Unprefixed out;
    for (size_t i = 0; i < src.size(); ++i) {
        const char16_t c = src[i];
        if (!(format & DT_NOPREFIX) && c == u'&') {
            if (i + 1 < src.size() && src[i + 1] == u'&') {
                out.text += u'&';
                ++i;
                continue;
            }
            if (i + 1 < src.size()) out.mnemonic = long(out.text.size());
            continue;
        }
        out.text += c;
    }
    return out;
}

// The pixels between tab stops, 0 when tabs are not expanded; takes the
// tab-stop count out of the format's second byte, where it would read as
// other flags.
int TabStops(const FontImpl& font, UINT* format) {
    if (!(*format & DT_EXPANDTABS)) return 0;
    int chars = (*format & DT_TABSTOP) ? int((*format >> 8) & 0xFF) : 8;
    if (chars <= 0) chars = 8;
    if (*format & DT_TABSTOP) *format &= ~UINT(0xFF00);
    return chars * std::max(1, font.aveWidth);
}

// The text's lines: at line breaks unless single-line, then, with word
// breaking, at blanks to fit `rectW`. Greedy: as many words as fit; a word
// wider than the rectangle stands alone, or with DT_EDITCONTROL is broken
// where it stops fitting. One walk measures a line's words as they are
// added. Never empty.
std::vector<DrawLine> BreakLines(const Unprefixed& in, const Widths& widths, int rectW, UINT format) {
    const std::u16string& plain = in.text;
    const bool single = format & DT_SINGLELINE;
    const bool wordBreak = (format & DT_WORDBREAK) && !single;
    const bool breakWords = wordBreak && (format & DT_EDITCONTROL);
    std::vector<DrawLine> lines;
    auto addLine = [&](size_t from, size_t to, int width) {
        DrawLine l;
        l.text = plain.substr(from, to - from);
        l.from = from;
        if (in.mnemonic >= long(from) && in.mnemonic < long(to)) l.mnemonic = in.mnemonic - long(from);
        l.width = width;
        lines.push_back(std::move(l));
    };
    size_t pos = 0;
    while (true) {
        size_t end = plain.size();
        size_t next = end;
        if (!single) {
            for (size_t i = pos; i < plain.size(); ++i)
                if (plain[i] == u'\r' || plain[i] == u'\n') {
                    end = i;
                    next = i + 1;
                    if (plain[i] == u'\r' && i + 1 < plain.size() && plain[i + 1] == u'\n') next = i + 2;
                    break;
                }
        }
        if (!wordBreak) {
            addLine(pos, end, widths.Width(pos, end));
        } else {
            size_t lineStart = pos;
            while (true) {
                Widths::Walk walk(widths, lineStart);
                size_t i = lineStart, lastFit = std::u16string::npos;
                int lastFitWidth = 0;
                while (i < end) {
                    size_t wordEnd = i;
                    while (wordEnd < end && plain[wordEnd] != u' ') ++wordEnd;
                    const int w = walk.Until(wordEnd);
                    if (w > rectW && lastFit != std::u16string::npos) break;
                    if (w > rectW && breakWords) {
                        // A word wider than the line (a long path) is broken
                        // where it stops fitting, never inside a pair.
                        Widths::Walk part(widths, lineStart);
                        size_t fit = lineStart + 1;
                        while (fit < wordEnd && part.Until(fit + 1) <= rectW) ++fit;
                        if (fit < plain.size() && (plain[fit] & 0xFC00) == 0xDC00 && fit > lineStart + 1) --fit;
                        lastFit = fit;
                        lastFitWidth = widths.Width(lineStart, fit);
                        i = fit;
                        break;
                    }
                    lastFit = wordEnd;
                    lastFitWidth = w;
                    i = wordEnd;
                    while (i < end && plain[i] == u' ') ++i;
                }
                if (lastFit == std::u16string::npos || i >= end) {
                    size_t e = end;
                    while (e > lineStart && plain[e - 1] == u' ') --e;
                    addLine(lineStart, e, widths.Width(lineStart, e));
                    break;
                }
                addLine(lineStart, lastFit, lastFitWidth);
                lineStart = i;
            }
        }
        // A text ending in a line break has no further line.
        if (next >= plain.size() || single) break;
        pos = next;
    }
    if (lines.empty()) lines.push_back(DrawLine{});
    return lines;
}

// Lines too wide for `rectW` lose characters to "...".
void AddEndEllipses(FontImpl& font, const Widths& widths, int rectW, std::vector<DrawLine>* lines) {
    const int dots = LayOut(font, u"...").width;
    for (DrawLine& l : *lines) {
        if (l.width <= rectW) continue;
        const size_t kept = FittingStart(widths, l, dots, rectW);
        l.width = widths.Width(l.from, l.from + kept) + dots;
        l.text.resize(kept);
        l.text += u"...";
        if (l.mnemonic >= long(kept)) l.mnemonic = -1;
    }
}

// Draws one line in its box; with tab stops each tab-separated piece starts
// at its stop.
void DrawOneLine(Dc& dc, FontImpl& font, const DrawLine& l, const RECT& box, int tab, const RECT* clip, bool opaque) {
    if (l.text.empty()) return;
    if (tab <= 0 || l.text.find(u'\t') == std::u16string::npos) {
        Layout lay = LayOut(font, l.text);
        DrawRun(dc, font, lay, l.text, box.left, box.top, clip, opaque ? &box : nullptr, l.mnemonic);
        return;
    }
    int px = 0;
    size_t start = 0;
    for (size_t i = 0; i <= l.text.size(); ++i) {
        if (i < l.text.size() && l.text[i] != u'\t') continue;
        std::u16string_view piece = std::u16string_view(l.text).substr(start, i - start);
        Layout lay = LayOut(font, piece);
        RECT pb{box.left + px, box.top, box.left + px + lay.width, box.bottom};
        long m = l.mnemonic >= long(start) && l.mnemonic < long(i) ? l.mnemonic - long(start) : -1;
        DrawRun(dc, font, lay, piece, pb.left, pb.top, clip, opaque ? &pb : nullptr, m);
        px += lay.width;
        if (i < l.text.size()) px = (px / tab + 1) * tab;
        start = i + 1;
    }
}

}  // namespace

// Four steps: the prefix characters come out, the text breaks into lines,
// lines too wide lose their ends to "...", and the lines are placed in the
// rectangle (or only measured, with DT_CALCRECT).
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format) {
    auto dc = FindDc(hdc);
    if (!dc || !rc) return 0;
    const std::u16string_view src(text ? text : u"", Length(text, count));
    auto font = DcFont(*dc);
    const int rectW = rc->right - rc->left;
    const int tab = TabStops(*font, &format);
    const bool single = format & DT_SINGLELINE;

    // One line as it stands (a cell's value, a label): laid out once and
    // drawn, the general way's copies and measuring spared.
    if (single && tab == 0 && !(format & (DT_END_ELLIPSIS | DT_CALCRECT)) &&
        ((format & DT_NOPREFIX) || src.find(u'&') == std::u16string_view::npos)) {
        const Layout lay = LayOut(*font, src);
        const int lh = font->Height();
        int top = rc->top;
        if (format & DT_VCENTER) top = rc->top + (rc->bottom - rc->top - lh) / 2;
        else if (format & DT_BOTTOM) top = rc->bottom - lh;
        int x = rc->left;
        if (format & DT_CENTER) x = rc->left + (rectW - lay.width) / 2;
        else if (format & DT_RIGHT) x = rc->right - lay.width;
        const POINT vp = dc->st.viewport;
        const RECT clipRect{rc->left + vp.x, rc->top + vp.y, rc->right + vp.x, rc->bottom + vp.y};
        const RECT box{x + vp.x, top + vp.y, x + lay.width + vp.x, top + lh + vp.y};
        const bool opaque = dc->st.bkMode == OPAQUE && !src.empty();
        RecordText(*dc, "DrawTextW", box, src, format, opaque);
        if (!src.empty())
            DrawRun(*dc, *font, lay, src, box.left, box.top, (format & DT_NOCLIP) ? nullptr : &clipRect,
                    opaque ? &box : nullptr);
        return (format & (DT_VCENTER | DT_BOTTOM)) ? top - rc->top + lh : lh;
    }

    const Unprefixed plain = StripPrefixes(src, format);
    const Widths widths(*font, plain.text, tab);
    std::vector<DrawLine> lines = BreakLines(plain, widths, rectW, format);
    if (format & DT_END_ELLIPSIS) AddEndEllipses(*font, widths, rectW, &lines);

    const int lh = font->Height();
    const int total = lh * int(lines.size());
    int maxW = 0;
    for (auto& l : lines) maxW = std::max(maxW, l.width);
    int top = rc->top;
    if (single && (format & DT_VCENTER)) top = rc->top + (rc->bottom - rc->top - lh) / 2;
    else if (single && (format & DT_BOTTOM)) top = rc->bottom - lh;
    const int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top - rc->top + total : total;

    if (format & DT_CALCRECT) {
        rc->right = rc->left + maxW;
        rc->bottom = rc->top + total;
        return total;
    }

    const POINT vp = dc->st.viewport;
    const RECT clipRect{rc->left + vp.x, rc->top + vp.y, rc->right + vp.x, rc->bottom + vp.y};
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : &clipRect;
    int y = top;
    for (const DrawLine& l : lines) {
        int x = rc->left;
        if (format & DT_CENTER) x = rc->left + (rectW - l.width) / 2;
        else if (format & DT_RIGHT) x = rc->right - l.width;
        const RECT box{x + vp.x, y + vp.y, x + l.width + vp.x, y + lh + vp.y};
        const bool opaque = dc->st.bkMode == OPAQUE && !l.text.empty();
        RecordText(*dc, "DrawTextW", box, l.text, format, opaque);
        DrawOneLine(*dc, *font, l, box, tab, clip, opaque);
        y += lh;
    }
    return result;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
    return GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, LPSIZE size) {
    auto dc = FindDc(hdc);
    if (!dc || count < 0 || (count > 0 && !text)) return FALSE;
    auto font = DcFont(*dc);
    std::u16string_view s(text ? text : u"", size_t(count));
    Layout l = LayOut(*font, s);
    int fitted = 0;
    for (size_t i = 0; i < l.glyphs.size(); ++i) {
        const PlacedGlyph& g = l.glyphs[i];
        int end = i + 1 < l.glyphs.size() ? l.glyphs[i + 1].x : l.width;
        for (size_t k = 0; k < g.units; ++k) {
            if (dx) dx[g.index + k] = end;
            if (end <= maxExtent) fitted = int(g.index + k + 1);
        }
    }
    if (fit) *fit = fitted;
    if (size) *size = SIZE{l.width, font->Height()};
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    auto dc = FindDc(hdc);
    if (!dc || !tm) return FALSE;
    auto font = DcFont(*dc);
    const LOGFONTW& lf = dc->st.font->lf;
    *tm = TEXTMETRICW{};
    tm->tmHeight = font->Height();
    tm->tmAscent = font->ascent;
    tm->tmDescent = font->descent;
    tm->tmInternalLeading = font->internalLeading;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = font->aveWidth;
    tm->tmMaxCharWidth = font->maxWidth;
    tm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = GetDeviceCaps(hdc, LOGPIXELSY);
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    bool mono = font->fixed || font->family == "DejaVu Sans Mono";
    // The low bit set means a variable pitch, as the handheld has it.
    tm->tmPitchAndFamily = BYTE((mono ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                (font->family == "DejaVu Serif" ? FF_ROMAN
                                 : mono                         ? FF_MODERN
                                                                : FF_SWISS));
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
    auto dc = FindDc(hdc);
    if (!dc) return 0;
    const WCHAR* name = dc->st.font->lf.lfFaceName;
    int len = 0;
    while (len < LF_FACESIZE && name[len]) ++len;
    if (!face) return len + 1;
    if (count <= 0) return 0;
    int n = std::min(len, count - 1);
    for (int i = 0; i < n; ++i) face[i] = name[i];
    face[n] = 0;
    return n;
}

int EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM param) {
    auto dc = FindDc(hdc);
    if (!dc || !proc) return 0;
    // The handheld's own face names first, then the installed families.
    std::vector<std::u16string> names = {u"Tahoma", u"Courier New", u"Times New Roman"};
    std::set<std::string> seen;
    FcPattern* p = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fs = FcFontList(nullptr, p, os);
    std::vector<std::string> installed;
    if (fs) {
        for (int i = 0; i < fs->nfont; ++i) {
            FcChar8* f = nullptr;
            if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &f) == FcResultMatch && f && f[0] != '.')
                if (seen.insert(reinterpret_cast<const char*>(f)).second)
                    installed.push_back(reinterpret_cast<const char*>(f));
        }
        FcFontSetDestroy(fs);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    std::sort(installed.begin(), installed.end());
    for (auto& f : installed) names.push_back(Utf8ToUtf16(f));

    int result = 1;
    for (const auto& name : names) {
        if (family && !EqualNoCase(name, family)) continue;
        LOGFONTW lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = ANSI_CHARSET;
        bool mono = name == u"Courier New" || name.find(u"Mono") != std::u16string::npos;
        bool serif = name == u"Times New Roman" || name.find(u"Serif") != std::u16string::npos;
        lf.lfPitchAndFamily = BYTE((mono ? FIXED_PITCH : VARIABLE_PITCH) | (serif  ? FF_ROMAN
                                                                            : mono ? FF_MODERN
                                                                                   : FF_SWISS));
        for (size_t i = 0; i < name.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = name[i];
        auto impl = RealiseLogFont(lf);
        TEXTMETRICW tm{};
        tm.tmHeight = impl->Height();
        tm.tmAscent = impl->ascent;
        tm.tmDescent = impl->descent;
        tm.tmInternalLeading = impl->internalLeading;
        tm.tmAveCharWidth = impl->aveWidth;
        tm.tmMaxCharWidth = impl->maxWidth;
        tm.tmWeight = FW_NORMAL;
        tm.tmPitchAndFamily =
            BYTE((mono ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | (lf.lfPitchAndFamily & 0xF0));
        tm.tmCharSet = ANSI_CHARSET;
        tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
        result = proc(&lf, &tm, TRUETYPE_FONTTYPE, param);
        if (!result) break;
    }
    return result;
}
