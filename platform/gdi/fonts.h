// Realised fonts: a LOGFONT matched through fontconfig to FreeType faces, with
// a fallback face per character the chosen face lacks, and integer advances.
#pragma once
#include <cairo.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

namespace gdi::detail {

struct GlyphInfo {
    int face = 0;  // index into FontImpl::faces
    unsigned long glyph = 0;
    int advance = 0;  // whole pixels
};

struct FontImpl {
    ~FontImpl();
    LOGFONTW lf{};
    double em = 12;      // pixel size of the em
    bool fixed = false;  // the test font: every character kTestFontAdvance wide
    int ascent = 0, descent = 0, internalLeading = 0;
    int aveWidth = 0, maxWidth = 0;
    std::string family;                       // the fontconfig family asked for
    std::vector<cairo_scaled_font_t*> faces;  // [0] the font's own face, then fallbacks
    std::vector<std::string> faceKeys;
    std::mutex mutex;
    std::unordered_map<char32_t, GlyphInfo> glyphs;
    // Faces at a surface's scale (em x factor), made as text is drawn there.
    struct ScaledFaces {
        double factor;
        std::vector<cairo_scaled_font_t*> faces;  // by index into `faces`, null until made
    };
    std::vector<ScaledFaces> scaled;

    int Height() const { return ascent + descent; }
    GlyphInfo Glyph(char32_t c);
    // faces[face] for a surface drawn at `factor` pixels to each device pixel.
    cairo_scaled_font_t* FaceAt(size_t face, double factor);
};

std::shared_ptr<FontImpl> RealiseLogFont(const LOGFONTW& lf);

struct Font;
// The font object's realised font for the current font mode (the test font
// or not), realised on first use and again when the mode changed.
std::shared_ptr<FontImpl> Realise(Font& font);

// One character of laid-out text: its place in the source and its glyph.
struct PlacedGlyph {
    size_t index;  // in the source UTF-16 text
    size_t units;  // UTF-16 units it spans (2 for a surrogate pair)
    char32_t ch;
    GlyphInfo g;
    int x;  // pen position before it, relative to the run's start
};

struct Layout {
    std::vector<PlacedGlyph> glyphs;
    int width = 0;
};

// Lays out text with integer advances; dx, when given, replaces the advances
// (one entry per UTF-16 unit, as ExtTextOutW takes them).
Layout LayOut(FontImpl& font, std::u16string_view text, const int* dx = nullptr);

// Draws a laid-out run with its baseline at (x, baseline) in cr's user space.
// With `withText` the UTF-8 text goes along, so a PDF keeps it extractable.
// On a scaled surface (cr's user space being its pixels, x and the baseline
// device pixels) each glyph goes where its device pixel's block starts, drawn
// at the surface's own resolution.
void ShowLayout(cairo_t* cr, FontImpl& font, const Layout& layout, std::u16string_view text, double x, double baseline,
                bool withText, const gdi::PixelScale& scale = {});

}  // namespace gdi::detail
