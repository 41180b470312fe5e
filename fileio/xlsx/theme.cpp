// The theme part and colour elements.
#include "fileio/xlsx/theme.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/model/workbook.h"
#include "fileio/xlsx/xmlgate.h"

namespace xlsx {

namespace {

// The palette entry (8..63) nearest to an RGB colour.
int NearestPaletteColor(const WorkbookDoc& doc, uint32_t rgb) {
    // Splits 0xRRGGBB into channels. Palette entries hold the bytes the other way round, so each
    // entry is split in the opposite order below.
    const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    int best = 8;
    // -1 means no candidate yet, so the first entry always wins. Only a strictly smaller distance
    // replaces it, so on a tie the earlier entry stays.
    long bestDistance = -1;
    for (int i = 0; i < kPaletteSize; ++i) {
        const COLORREF c = doc.palette[i];  // 0x00BBGGRR
        const int cr = int(c & 0xFF), cg = int((c >> 8) & 0xFF), cb = int((c >> 16) & 0xFF);
        // Squared RGB distance. Only the order of distances matters, so no square root is taken.
        // Red 0xFF0000 against a pure red entry gives 0.
        const long d = long(cr - r) * (cr - r) + long(cg - g) * (cg - g) + long(cb - b) * (cb - b);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            // Entry i is reported as colour index 8 + i. ColorIndex removes the same offset from
            // indexed colours.
            best = 8 + i;
        }
    }
    return best;
}

// A tint lightens (towards white, tint > 0) or darkens (towards black) the
// colour's luminance, hue and saturation kept.
uint32_t TintedColor(uint32_t rgb, double tint) {
    // The colour is converted to hue, saturation and lightness, each in 0..1. Only lightness is
    // changed before converting back.
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    double h = 0, sat = 0, lum = (hi + lo) / 2;
    if (hi > lo) {
        const double d = hi - lo;
        sat = lum > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
        h = hi == r ? (g - b) / d + (g < b ? 6 : 0) : hi == g ? (b - r) / d + 2 : (r - g) / d + 4;
        h /= 6;
    }
    // A negative tint scales lightness towards 0, a positive one moves it that fraction of the way
    // to 1. Lightness 0.4 with tint 0.5 gives 0.4×0.5+0.5 = 0.7; with tint -0.25 it gives 0.3.
    lum = tint < 0 ? lum * (1 + tint) : lum * (1 - tint) + tint;
    lum = std::clamp(lum, 0.0, 1.0);
    // The usual HSL-to-RGB step: t is wrapped into 0..1 and read off the piecewise-linear ramp
    // between p and q.
    auto channel = [](double p, double q, double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double nr = lum, ng = lum, nb = lum;
    // A grey has no hue, so all three channels take the new lightness.
    if (sat > 0) {
        const double q = lum < 0.5 ? lum * (1 + sat) : lum + sat - lum * sat, p = 2 * lum - q;
        nr = channel(p, q, h + 1.0 / 3);
        ng = channel(p, q, h);
        nb = channel(p, q, h - 1.0 / 3);
    }
    // Rounds each channel to a byte. The clamp catches values rounded just past 0 or 255.
    auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return (byte(nr) << 16) | (byte(ng) << 8) | byte(nb);
}

// The colour scheme of the workbook's theme part.
class ThemeHandler : public XmlHandler {
public:
    explicit ThemeHandler(ThemeColors& colors) : colors_(colors) {}
    void Start(std::string_view name, const char** attrs) override {
        static constexpr std::string_view kSlots[] = {"lt1",     "dk1",     "lt2",     "dk2",
                                                      "accent1", "accent2", "accent3", "accent4",
                                                      "accent5", "accent6", "hlink",   "folHlink"};
        if (name == "clrScheme") {
            // Only the first clrScheme is read. A later one sets inScheme_ false, so its colours
            // are ignored.
            inScheme_ = !seen_;
            seen_ = true;
            return;
        }
        if (!inScheme_) return;
        // An element's position in kSlots is its index in ThemeColors. The colour child that
        // follows writes to that index.
        for (size_t i = 0; i < std::size(kSlots); ++i)
            if (name == kSlots[i]) slot_ = int(i);
        if (slot_ < 0) return;
        const char* value = name == "srgbClr"  ? Attr(attrs, "val")
                            : name == "sysClr" ? Attr(attrs, "lastClr")
                                               : nullptr;
        uint32_t rgb = 0;
        // Only exactly six hex digits are stored. Anything else leaves the slot as it was, e.g.
        // kDefaultTheme's value.
        if (value && std::strlen(value) == 6) {
            auto [p, ec] = std::from_chars(value, value + 6, rgb, 16);
            if (ec == std::errc() && p == value + 6) colors_[size_t(slot_)] = rgb;
        }
    }
    void End(std::string_view name) override {
        // Leaving any element other than a colour child clears the slot, so a colour outside a
        // slot element is never stored.
        if (name == "clrScheme") inScheme_ = false;
        else if (slot_ >= 0 && name != "srgbClr" && name != "sysClr") slot_ = -1;
    }

private:
    ThemeColors& colors_;
    bool inScheme_ = false, seen_ = false;
    int slot_ = -1;
};

}  // namespace

int ColorIndex(const WorkbookDoc& doc, const ThemeColors& theme, const char** attrs, int automatic) {
    // A missing tint reads as 0. Values are clamped to -1..1, which keeps TintedColor's lightness
    // formula in range.
    const double tint = std::clamp(DoubleOr(Attr(attrs, "tint"), 0), -1.0, 1.0);
    uint32_t rgb = 0;
    if (const char* indexed = Attr(attrs, "indexed")) {
        const int64_t i = Int(indexed, automatic);
        if (i < 0 || i >= 128) return automatic;
        // Entries 0..7 repeat the palette's first eight.
        const int64_t entry = i < 8 ? i : i - 8;
        // Without a tint the index is returned as it stands. This includes 0..7 and values past
        // the palette.
        if (tint == 0 || entry >= kPaletteSize) return int(i);
        const COLORREF c = doc.palette[entry];
        // COLORREF is 0x00BBGGRR. Swapping the outer bytes gives the 0xRRGGBB form TintedColor
        // takes.
        rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    } else if (const char* value = Attr(attrs, "rgb")) {
        std::string_view v = value;
        // Eight digits carry an alpha pair first: FF1F497D is read as 1F497D. Any length other
        // than 6 or 8 fails below.
        if (v.size() == 8) v.remove_prefix(2);  // alpha
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), rgb, 16);
        if (ec != std::errc() || v.size() != 6 || p != v.data() + v.size()) return automatic;
    } else if (const char* index = Attr(attrs, "theme")) {
        const int64_t t = Int(index, -1);
        // The theme index selects an entry of ThemeColors directly. A negative or too large index
        // gives automatic.
        if (t < 0 || t >= int64_t(theme.size())) return automatic;
        rgb = theme[size_t(t)];
    } else {
        return automatic;
    }
    // Every rgb or theme colour, and a tinted indexed one, maps to the nearest palette entry, so
    // the result is 8 or more.
    return NearestPaletteColor(doc, tint == 0 ? rgb : TintedColor(rgb, tint));
}

bool ReadTheme(Package& package, const std::string& part, ThemeColors& colors) {
    ThemeHandler theme(colors);
    return ParseXml(package, part, theme);
}

}  // namespace xlsx
