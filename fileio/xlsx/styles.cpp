// The styles part.
#include "fileio/xlsx/styles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/style.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biff.h"
#include "fileio/xlsx/package.h"
#include "fileio/xlsx/xmlgate.h"

namespace xlsx {

namespace {

// One fill as read from the fills table. An xf whose fillId names no fill read keeps these
// defaults: no pattern, foreground 64 and background 65.
struct Fill {
    int pattern = 0;
    int foreground = 64;
    int background = 65;
};

// One border as read, indexed 0 left, 1 right, 2 top, 3 bottom, the order side_ picks. Line codes
// come from LineCode and colours from ColorIndex, defaulting to 64.
struct Border {
    int line[4] = {};  // left, right, top, bottom
    int color[4] = {64, 64, 64, 64};
};

// The format's font family (0 none, 1 roman, 2 swiss, 3 modern, 4 script,
// 5 decorative, up to 14) as a pitch-and-family byte: the family in the high
// four bits, modern fonts fixed-pitch and the others proportional. A value
// above 14 is a whole byte, as this program's writer once wrote it.
uint8_t PitchAndFamily(int64_t family) {
    // No family, or a value that does not fit a byte, gives 0, which leaves the font without one.
    if (family <= 0 || family > 255) return 0;
    if (family > 14) return uint8_t(family);
    constexpr uint8_t kFixedPitch = 1, kVariablePitch = 2;
    // Worked: swiss (2) gives 0x22, modern (3) gives 0x31 with the fixed-pitch bit.
    return uint8_t((family << 4) | (family == 3 ? kFixedPitch : kVariablePitch));
}

// The code is the name's position in the list, so the list's order is the encoding; "gray125"
// gives 17, and an unknown type gives 0, none.
int PatternCode(std::string_view type) {
    static constexpr const char* kPatterns[] = {
        "none",     "solid",     "mediumGray",   "darkGray",    "lightGray",       "darkHorizontal", "darkVertical",
        "darkDown", "darkUp",    "darkGrid",     "darkTrellis", "lightHorizontal", "lightVertical",  "lightDown",
        "lightUp",  "lightGrid", "lightTrellis", "gray125",     "gray0625",
    };
    for (size_t i = 0; i < std::size(kPatterns); ++i)
        if (type == kPatterns[i]) return int(i);
    return 0;
}

// Border line styles beyond our 3 bits draw as medium, as in .xls files.
int LineCode(const char* style) {
    // A side without a style attribute has no line; a name outside the list falls through to 2.
    if (!style) return 0;
    static constexpr const char* kLines[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair"};
    for (size_t i = 0; i < std::size(kLines); ++i)
        if (std::strcmp(style, kLines[i]) == 0) return int(i);
    return 2;
}

// The code is the name's position in the list; a missing or unknown value gives 0, general.
int HorizontalCode(const char* v) {
    if (!v) return 0;
    static constexpr const char* kAligns[] = {"general", "left",    "center",           "right",
                                              "fill",    "justify", "centerContinuous", "distributed"};
    for (size_t i = 0; i < std::size(kAligns); ++i)
        if (std::strcmp(v, kAligns[i]) == 0) return int(i);
    return 0;
}

int VerticalCode(const char* v) {
    // A missing or unknown value gives 2, bottom, the same default XfStart writes into w[7].
    if (!v) return 2;
    static constexpr const char* kAligns[] = {"top", "center", "bottom", "justify", "distributed"};
    for (size_t i = 0; i < std::size(kAligns); ++i)
        if (std::strcmp(v, kAligns[i]) == 0) return int(i);
    return 2;
}

// Collects the fonts, fills and borders in file order, then builds each cellXfs xf from them.
// XfStart looks ids up in what has been read so far, so those tables must come before cellXfs in
// the part, or their ids fall back to 0.
class StylesHandler : public XmlHandler {
public:
    StylesHandler(WorkbookDoc& doc, FormatMap& formats, const ThemeColors& theme)
        : doc_(doc), formats_(formats), theme_(theme) {}

    void Start(std::string_view name, const char** attrs) override {
        // Taken before the push, so the checks below see the element's enclosing element.
        const std::string parent = path_.empty() ? std::string() : path_.back();
        path_.emplace_back(name);
        if (name == "numFmt" && parent == "numFmts") {
            const int64_t id = Int(Attr(attrs, "numFmtId"), -1);
            const char* code = Attr(attrs, "formatCode");
            // Every numFmt counts, even one with a bad id; once past kTableMax the error stops the
            // read.
            if (++numFmts_ > kTableMax) {
                SetAppError(kErrXlsxTooLarge);
                return;
            }
            // An id outside 0..0xFFFF or a missing formatCode skips the element without noting it.
            if (id >= 0 && id < 0x10000 && code) DefineExcelFormat(doc_, formats_, int32_t(id), XlsxText(code));
        } else if (name == "font" && parent == "fonts") {
            InitFontRec(font_);
            // 220 twentieths of a point is 11 pt; 400 is normal weight.
            font_.height = 220;
            font_.weight = 400;
            font_.color = kAutomaticColor;
            // What the element leaves out stays out: a font without a name
            // is the workbook's default one, and one without a family has
            // none (the writer then writes neither).
            SetFontFace(font_, u"");
            font_.pitchAndFamily = 0;
            inFont_ = true;
        } else if (inFont_ && path_.size() >= 2 && path_[path_.size() - 2] == "font") {
            FontProperty(name, attrs);
        } else if (name == "fill" && parent == "fills") {
            fill_ = Fill();
            inFill_ = true;
        } else if (inFill_ && name == "patternFill") {
            const char* type = Attr(attrs, "patternType");
            // A patternFill without patternType resets the pattern to none.
            fill_.pattern = type ? PatternCode(type) : 0;
        } else if (inFill_ && name == "fgColor") {
            fill_.foreground = ColorIndex(doc_, theme_, attrs, 64);
        } else if (inFill_ && name == "bgColor") {
            fill_.background = ColorIndex(doc_, theme_, attrs, 65);
        } else if (name == "border" && parent == "borders") {
            border_ = Border();
            inBorder_ = true;
        } else if (inBorder_ && (name == "left" || name == "right" || name == "top" || name == "bottom" ||
                                 name == "start" || name == "end")) {
            // start and end share left's and right's slots.
            side_ = name == "left" || name == "start"  ? 0
                    : name == "right" || name == "end" ? 1
                    : name == "top"                    ? 2
                                                       : 3;
            border_.line[side_] = LineCode(Attr(attrs, "style"));
        } else if (inBorder_ && side_ >= 0 && name == "color") {
            border_.color[side_] = ColorIndex(doc_, theme_, attrs, 64);
        } else if (name == "xf" && parent == "cellXfs") {
            XfStart(attrs);
        } else if (inXf_ && name == "alignment") {
            const int h = HorizontalCode(Attr(attrs, "horizontal"));
            const int v = VerticalCode(Attr(attrs, "vertical"));
            const bool wrap = Flag(Attr(attrs, "wrapText"), false);
            const int64_t rotation = Int(Attr(attrs, "textRotation"), 0);
            // 90 gives 2 and 180 or 255 give 3; any other angle drops to 0, horizontal.
            const int orientation = rotation == 90 ? 2 : (rotation == 180 || rotation == 255) ? 3 : 0;
            // Worked: center (2), wrapped, top (0), rotation 90 gives 2 | 8 | 0 | 0x200 = 0x20A.
            // The whole word is replaced, so the defaults from XfStart do not survive.
            xf_.w[7] = uint16_t(h | (wrap ? 8 : 0) | (v << 4) | (orientation << 8));
        } else if (inXf_ && name == "protection") {
            const bool locked = Flag(Attr(attrs, "locked"), true), hidden = Flag(Attr(attrs, "hidden"), false);
            // Bit 0 locked, bit 1 hidden; locked defaults to true when the attribute is absent.
            xf_.w[3] = uint16_t((locked ? 1 : 0) | (hidden ? 2 : 0));
        }
    }

    void End(std::string_view name) override {
        // Popped first, so path_.back() is now the ending element's parent.
        if (!path_.empty()) path_.pop_back();
        if (name == "font" && inFont_ && (path_.empty() || path_.back() == "fonts")) {
            inFont_ = false;
            // Fonts past kTableMax are dropped, so an xf naming one falls back to font 0.
            if (fonts_.size() < kTableMax) fonts_.push_back(font_);
        } else if (name == "fill" && inFill_) {
            inFill_ = false;
            // Only fills started under fills set inFill_, so fill elements elsewhere never get
            // here.
            if (fills_.size() < kTableMax) fills_.push_back(fill_);
        } else if (name == "border" && inBorder_) {
            inBorder_ = false;
            if (borders_.size() < kTableMax) borders_.push_back(border_);
        } else if (inBorder_ && (name == "left" || name == "right" || name == "top" || name == "bottom" ||
                                 name == "start" || name == "end")) {
            // Leaving a side stops later colour elements from landing on it.
            side_ = -1;
        } else if (name == "xf" && inXf_) {
            inXf_ = false;
            XfEnd();
        }
    }

    // Puts the fonts into the workbook before any style names one.
    void Finish() {
        for (const FontRec& f : fonts_) {
            // Stops one slot short of kMaxFonts; the remaining fonts are dropped.
            if (doc_.fonts.size >= kMaxFonts - 1) break;
            // Appends after any fonts the workbook already holds.
            if (!RecordArraySetAtGrow(doc_.fonts, doc_.fonts.size, f)) SetAppError(kErrOutOfMemory);
        }
    }
    size_t FontCount() const { return fonts_.size(); }
    const std::vector<CellStyle>& Styles() const { return styles_; }

private:
    void FontProperty(std::string_view name, const char** attrs) {
        const char* val = Attr(attrs, "val");
        // A b without val means bold; a false val sets normal weight back.
        if (name == "b") font_.weight = Flag(val, true) ? 700 : 400;
        else if (name == "i") SetFontItalic(font_, Flag(val, true));
        else if (name == "strike")
            font_.attributes =
                uint16_t(Flag(val, true) ? font_.attributes | kFontStrikeOut : font_.attributes & ~kFontStrikeOut);
        else if (name == "u") {
            // A u without val means single; unknown values give 0, no underline.
            std::string_view u = val ? val : "single";
            font_.underline = u == "single"             ? 1
                              : u == "double"           ? 2
                              : u == "singleAccounting" ? 0x21
                              : u == "doubleAccounting" ? 0x22
                                                        : 0;
        } else if (name == "sz") {
            const double pt = DoubleOr(val, 11);
            // Worked: sz 10.5 gives 210 twentieths. Values are clamped to 20..8191, and a missing
            // val gives 11 pt, 220.
            font_.height = uint16_t(std::clamp(std::lround(pt * 20), 20L, 8191L));
        } else if (name == "color") {
            const int c = ColorIndex(doc_, theme_, attrs, kAutomaticColor);
            // Indices 64 and up all become the automatic colour.
            font_.color = uint16_t(c >= 64 ? kAutomaticColor : c);
        } else if (name == "name" || name == "rFont") {
            std::u16string face = val ? XlsxText(val) : u"";
            // Faces are cut to 31 characters before SetFontFace.
            face.resize(std::min<size_t>(face.size(), 31));
            SetFontFace(font_, face.c_str());
        } else if (name == "family") {
            font_.pitchAndFamily = PitchAndFamily(Int(val, 0));
        } else if (name == "charset") {
            // Out-of-byte charsets are clamped to 0..255, not dropped.
            font_.charSet = uint8_t(std::clamp<int64_t>(Int(val, 0), 0, 255));
        }
    }

    void XfStart(const char** attrs) {
        inXf_ = true;
        InitCellStyle(xf_);
        const int64_t format = Int(Attr(attrs, "numFmtId"), 0);
        // The file's format id is translated through the format map; ids outside 0..0xFFFF give 0.
        xf_.w[1] = uint16_t(format >= 0 && format < 0x10000 ? ExcelFormatOf(doc_, formats_, int32_t(format)) : 0);
        const int64_t font = Int(Attr(attrs, "fontId"), 0);
        // A fontId beyond the fonts read so far gives font 0.
        xf_.w[2] = uint16_t(font >= 0 && size_t(font) < fonts_.size() ? font : 0);
        const int64_t fill = Int(Attr(attrs, "fillId"), 0);
        Fill f;
        // An unknown fillId keeps Fill's defaults: no pattern, 64 and 65.
        if (fill >= 0 && size_t(fill) < fills_.size()) f = fills_[size_t(fill)];
        // A solid fill shows its foreground colour; Excel stores the
        // colour of a solid fill in fgColor.
        SetStylePattern(xf_, f.pattern);
        SetStylePatternColor(xf_, f.foreground);
        SetStyleBackgroundColor(xf_, f.background);
        const int64_t border = Int(Attr(attrs, "borderId"), 0);
        Border b;
        if (border >= 0 && size_t(border) < borders_.size()) b = borders_[size_t(border)];
        SetStyleLeftBorder(xf_, b.line[0]);
        SetStyleRightBorder(xf_, b.line[1]);
        SetStyleTopBorder(xf_, b.line[2]);
        SetStyleBottomBorder(xf_, b.line[3]);
        // A side without a line gets colour 0, whatever the border element named.
        SetStyleLeftBorderColor(xf_, b.line[0] ? b.color[0] : 0);
        SetStyleRightBorderColor(xf_, b.line[1] ? b.color[1] : 0);
        SetStyleTopBorderColor(xf_, b.line[2] ? b.color[2] : 0);
        SetStyleBottomBorderColor(xf_, b.line[3] ? b.color[3] : 0);
        // Defaults set here hold only if no alignment or protection child replaces them before the
        // xf ends.
        xf_.w[7] = uint16_t(2 << 4);  // general, bottom
        xf_.w[3] = 1;                 // locked
    }
    void XfEnd() {
        // Xfs past kMaxStyles are dropped; the rest keep file order, so a cell's style index lines
        // up with them.
        if (styles_.size() < size_t(kMaxStyles)) styles_.push_back(xf_);
    }

    WorkbookDoc& doc_;
    FormatMap& formats_;
    const ThemeColors& theme_;
    std::vector<std::string> path_;
    std::vector<FontRec> fonts_;
    std::vector<Fill> fills_;
    std::vector<Border> borders_;
    std::vector<CellStyle> styles_;
    FontRec font_;
    Fill fill_;
    Border border_;
    CellStyle xf_;
    bool inFont_ = false, inFill_ = false, inBorder_ = false, inXf_ = false;
    int side_ = -1;
    size_t numFmts_ = 0;
};

}  // namespace

void ReadStyles(WorkbookDoc& doc, Package& package, const std::string& part, FormatMap& formats,
                const ThemeColors& theme) {
    StylesHandler handler(doc, formats, theme);
    // A missing or absent part leaves only the defaults below.
    if (!part.empty() && package.Has(part)) ParseXml(package, part, handler);
    // With an error pending, the workbook gets neither the read fonts and styles nor the defaults.
    if (AppErrorPending()) return;
    handler.Finish();
    // A workbook with no fonts gets one 11 pt Calibri font, so style font index 0 names something.
    if (doc.fonts.size == 0) {
        FontRec f;
        InitFontRec(f);
        SetFontFace(f, u"Calibri");
        f.height = 220;
        f.weight = 400;
        f.color = kAutomaticColor;
        if (!RecordArraySetAtGrow(doc.fonts, 0, f)) SetAppError(kErrOutOfMemory);
    }
    // Appended after any styles the workbook already holds, in the handler's order.
    for (const CellStyle& s : handler.Styles())
        if (!StyleArraySetAtGrow(doc.styles, doc.styles.size, s)) SetAppError(kErrOutOfMemory);
    // The fallback style mirrors Fill's defaults: no pattern, colours 64 and 65.
    if (doc.styles.size == 0) {
        CellStyle s;
        InitCellStyle(s);
        SetStylePatternColor(s, 64);
        SetStyleBackgroundColor(s, 65);
        SetStylePattern(s, 0);
        if (!StyleArraySetAtGrow(doc.styles, 0, s)) SetAppError(kErrOutOfMemory);
    }
}

}  // namespace xlsx
