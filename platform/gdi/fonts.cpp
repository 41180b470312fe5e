/*
 * Turns logical font descriptions into cairo scaled fonts backed by fontconfig and FreeType, then
 * lays out and draws UTF-16 text with them. RealiseLogFont maps the face name to an installed
 * family, resolves it through fontconfig and gets a shared cairo face from FaceFor. It sizes the
 * font from the face's OS/2 Windows metrics and caches the result by family, height, boldness,
 * slant and test-font mode. FontImpl::Glyph searches the font's faces for each character, appends
 * a fallback face when none has it, and caches the answer. LayOut places glyphs by those advances
 * or by caller widths, and ShowLayout draws them in runs that share one face.
 */
#include "platform/gdi/fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/text.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/test_font.h"

namespace gdi::detail {
namespace {

// Process-wide lock for the realised-font cache, FaceFor's shared face map and the fallback
// search. Glyph takes it while holding the font's own mutex, so that order must not be reversed
// elsewhere.
std::mutex& FontMutex() {
    static std::mutex m;
    return m;
}

// The handheld's face names and the installed faces that stand for them.
std::string MappedFamily(const LOGFONTW& lf) {
    std::u16string face(lf.lfFaceName);
    struct Alias {
        const char16_t* name;
        const char* family;
    };
    static const Alias aliases[] = {
        // clang-format off
        {u"Tahoma", "DejaVu Sans"},          {u"System", "DejaVu Sans"},
        {u"MS Sans Serif", "DejaVu Sans"},   {u"Arial", "DejaVu Sans"},
        {u"Helvetica", "DejaVu Sans"},       {u"Verdana", "DejaVu Sans"},
        {u"Frutiger Linotype", "DejaVu Sans"}, {u"Courier New", "DejaVu Sans Mono"},
        {u"Courier", "DejaVu Sans Mono"},    {u"Lucida Console", "DejaVu Sans Mono"},
        {u"Times New Roman", "DejaVu Serif"}, {u"Times", "DejaVu Serif"},
        {u"Georgia", "DejaVu Serif"},        {u"Bookman Old Style", "DejaVu Serif"},
        {u"MS Serif", "DejaVu Serif"},       {u"Serif", "DejaVu Serif"},
        // clang-format on
    };
    // Aliases are compared case-insensitively, and the first entry that matches wins.
    for (const Alias& a : aliases)
        if (EqualNoCase(face, a.name)) return a.family;
    // An empty face name skips the fontconfig query and goes straight to the family bits.
    if (!face.empty()) {
        // A face installed under its own name is used as it is.
        std::string name = Utf16ToUtf8(face);
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
        // FcFontList does no substitution, so found is true only when a face under exactly this
        // family name is installed.
        FcFontSet* fs = FcFontList(nullptr, p, os);
        bool found = fs && fs->nfont > 0;
        if (fs) FcFontSetDestroy(fs);
        FcObjectSetDestroy(os);
        FcPatternDestroy(p);
        if (found) return name;
    }
    // The high nibble of lfPitchAndFamily is the family and the low two bits are the pitch. For
    // example, 0x12 gives FF_ROMAN and so the serif face, because the family is tested before the
    // pitch.
    int family = lf.lfPitchAndFamily & 0xF0;
    if (family == FF_ROMAN) return "DejaVu Serif";
    if (family == FF_MODERN || (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH) return "DejaVu Sans Mono";
    return "DejaVu Sans";
}

// Font faces are shared by every realised font, keyed by file and index.
cairo_font_face_t* FaceFor(FcPattern* resolved, std::string* keyOut) {
    // Kept for the life of the process (never torn down at exit).
    static auto& faces = *new std::map<std::string, cairo_font_face_t*>;
    // If the pattern has no file, file stays null and the key uses "?", so all such patterns share
    // one entry.
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(resolved, FC_FILE, 0, &file);
    FcPatternGetInteger(resolved, FC_INDEX, 0, &index);
    FcBool embolden = FcFalse;
    FcPatternGetBool(resolved, FC_EMBOLDEN, 0, &embolden);
    FcMatrix* matrix = nullptr;
    // A matrix in the resolved pattern is what marks a synthetic slant, so its presence alone adds
    // "+i" to the key.
    bool slanted = FcPatternGetMatrix(resolved, FC_MATRIX, 0, &matrix) == FcResultMatch;
    // Example key: "/path/face.ttf#0+b" for index 0 with synthetic emboldening and no slant.
    std::string key = std::string(file ? reinterpret_cast<const char*>(file) : "?") + "#" + std::to_string(index) +
                      (embolden ? "+b" : "") + (slanted ? "+i" : "");
    if (keyOut) *keyOut = key;
    auto it = faces.find(key);
    // The map owns the faces it returns, and callers must not destroy them.
    if (it != faces.end()) return it->second;
    // Our own pattern: only what names the face and its synthetic styles, so
    // hinting and antialiasing come from our font options.
    FcPattern* p = FcPatternCreate();
    if (file) FcPatternAddString(p, FC_FILE, file);
    FcPatternAddInteger(p, FC_INDEX, index);
    if (embolden) FcPatternAddBool(p, FC_EMBOLDEN, FcTrue);
    if (slanted) FcPatternAddMatrix(p, FC_MATRIX, matrix);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(p);
    FcPatternDestroy(p);
    faces.emplace(key, face);
    return face;
}

// One options object is built on first use and never freed. Every scaled font made by Scaled
// shares its grey antialiasing, slight hinting and hinted metrics.
cairo_font_options_t* Options() {
    static cairo_font_options_t* o = [] {
        cairo_font_options_t* opt = cairo_font_options_create();
        cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_ON);
        return opt;
    }();
    return o;
}

// The font matrix makes one em equal em device units. The identity CTM means the font is built for
// unscaled drawing, so other pixel scales need the copies made by FaceAt.
cairo_scaled_font_t* Scaled(cairo_font_face_t* face, double em) {
    cairo_matrix_t m, ctm;
    cairo_matrix_init_scale(&m, em, em);
    cairo_matrix_init_identity(&ctm);
    return cairo_scaled_font_create(face, &m, &ctm, Options());
}

// Only two weights are ever requested: a weight of 600 or more asks for bold and anything lower
// asks for regular. The caller owns the returned pattern, which may be null.
FcPattern* Resolve(const std::string& family, int weight, bool italic, const FcCharSet* needs) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // A required charset only weighs in fontconfig's scoring, which is why ResolveFallback checks
    // the match for the character afterwards.
    if (needs) FcPatternAddCharSet(p, FC_CHARSET, const_cast<FcCharSet*>(needs));
    // Configuration and default substitution must run before FcFontMatch, or the match ignores the
    // system's rules.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* match = FcFontMatch(nullptr, p, &r);
    FcPatternDestroy(p);
    return match;
}

// The face of last resort for characters no other face holds
// (fonts-droid-fallback: Han, simplified and traditional, Kana and more).
constexpr char kBroadFallbackFamily[] = "Droid Sans Fallback";

// A face that has c, or null: fontconfig's best match for the font with the
// character required, else the first font in its sorted list that has it,
// else the broad fallback face when it has it.
FcPattern* ResolveFallback(const std::string& family, int weight, bool italic, char32_t c) {
    // The one-character set is kept until the end for the sorted search, and it is destroyed on
    // both return paths.
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, c);
    FcPattern* match = Resolve(family, weight, italic, cs);
    FcCharSet* has = nullptr;
    // First attempt: the best match is accepted only if its charset really holds c.
    if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, c)) {
        FcCharSetDestroy(cs);
        return match;
    }
    if (match) FcPatternDestroy(match);
    match = nullptr;
    // This second pattern carries no weight or slant, so the sort order is driven by family and
    // coverage.
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddCharSet(p, FC_CHARSET, cs);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    // With trimming off, the sorted list keeps every font. The first one holding c is merged with
    // the request by FcFontRenderPrepare, so the result is a pattern fit for rendering.
    FcFontSet* set = FcFontSort(nullptr, p, FcFalse, nullptr, &r);
    if (set) {
        for (int i = 0; i < set->nfont && !match; ++i) {
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, c))
                match = FcFontRenderPrepare(nullptr, p, set->fonts[i]);
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(p);
    // The last resort, broad in Han and the other scripts, asked for by name
    // in case the configuration does not list it among the substitutes.
    if (!match && family != kBroadFallbackFamily) match = ResolveFallback(kBroadFallbackFamily, weight, italic, c);
    FcCharSetDestroy(cs);
    return match;
}

// std::lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int Round(double v) { return int(std::lround(v)); }

// Realise compares this mode with the one stored on the font, so switching the test font on or off
// forces a new realisation.
int FontMode() { return gdi::testing::TestFontInUse() ? 1 : 0; }

}  // namespace

// Only scaled fonts are destroyed here. The font faces from FaceFor stay in the shared map.
FontImpl::~FontImpl() {
    for (auto* f : faces) cairo_scaled_font_destroy(f);
    for (ScaledFaces& s : scaled)
        for (auto* f : s.faces)
            if (f) cairo_scaled_font_destroy(f);
}

// Copies for other pixel scales are made lazily. Factors are compared exactly, so each distinct
// double gets its own entry, and face must be a valid index into faces.
cairo_scaled_font_t* FontImpl::FaceAt(size_t face, double factor) {
    std::lock_guard lock(mutex);
    auto it = std::find_if(scaled.begin(), scaled.end(), [&](const ScaledFaces& s) { return s.factor == factor; });
    if (it == scaled.end()) it = scaled.insert(scaled.end(), ScaledFaces{factor, {}});
    if (it->faces.size() <= face) it->faces.resize(face + 1, nullptr);
    cairo_scaled_font_t*& made = it->faces[face];
    // For example, em 12 at factor 2 gives a 24-unit scaled font.
    if (!made) made = Scaled(cairo_scaled_font_get_font_face(faces[face]), em * factor);
    return made;
}

GlyphInfo FontImpl::Glyph(char32_t c) {
    // The lock covers both the glyph cache and any growth of faces and faceKeys below.
    std::lock_guard lock(mutex);
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return it->second;
    GlyphInfo gi;
    auto lookup = [&](size_t i) -> unsigned long {
        FT_Face ft = cairo_ft_scaled_font_lock_face(faces[i]);
        // FT_Get_Char_Index returns 0 for a missing glyph, and that 0 is also used when no FT_Face
        // is available.
        unsigned long g = ft ? FT_Get_Char_Index(ft, FT_ULong(c)) : 0;
        cairo_ft_scaled_font_unlock_face(faces[i]);
        return g;
    };
    bool found = false;
    // Faces are tried in order: the primary face first, then fallbacks appended by earlier calls,
    // and the first face holding the glyph wins.
    for (size_t i = 0; i < faces.size() && !found; ++i) {
        unsigned long g = lookup(i);
        if (g) {
            gi.face = int(i);
            gi.glyph = g;
            found = true;
        }
    }
    // Control characters never start a fallback search.
    if (!found && c >= 0x20) {
        std::lock_guard flock(FontMutex());
        FcPattern* fb = ResolveFallback(family, lf.lfWeight, lf.lfItalic, c);
        if (fb) {
            std::string key;
            cairo_font_face_t* face = FaceFor(fb, &key);
            FcPatternDestroy(fb);
            size_t at = faces.size();
            // A fallback face already in the list is found by its key and is not added twice.
            for (size_t i = 0; i < faceKeys.size(); ++i)
                if (faceKeys[i] == key) at = i;
            if (at == faces.size()) {
                faces.push_back(Scaled(face, em));
                faceKeys.push_back(key);
            }
            unsigned long g = lookup(at);
            if (g) {
                gi.face = int(at);
                gi.glyph = g;
                found = true;
            }
        }
    }
    // With the test font every character, control characters included, gets the fixed test
    // advance.
    if (fixed) {
        gi.advance = gdi::testing::kTestFontAdvance;
    } else if (c < 0x20) {
        gi.advance = 0;  // control characters take no room
        gi.glyph = 0;
    } else {
        cairo_glyph_t g{gi.glyph, 0, 0};
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(faces[size_t(gi.face)], &g, 1, &e);
        // Advances are rounded to whole units, so 6.52 becomes 7.
        gi.advance = Round(e.x_advance);
    }
    // Characters with no glyph are cached too, so the fallback search runs at most once per
    // character.
    glyphs.emplace(c, gi);
    return gi;
}

std::shared_ptr<FontImpl> RealiseLogFont(const LOGFONTW& lf) {
    // The cache holds only weak pointers, and entries are overwritten rather than erased once they
    // expire.
    static std::map<std::string, std::weak_ptr<FontImpl>> cache;
    // The fonts realised last stay alive: a window that makes its fonts for
    // each paint and deletes them after would otherwise ask fontconfig anew
    // every time.
    constexpr size_t kKeptAlive = 16;
    static std::vector<std::shared_ptr<FontImpl>> kept;
    static size_t next = 0;
    // Keeps at most 16 strong references in a ring and skips fonts already held. Once the ring is
    // full, next names the slot to overwrite in turn.
    auto keep = [](const std::shared_ptr<FontImpl>& impl) {
        if (std::find(kept.begin(), kept.end(), impl) != kept.end()) return;
        if (kept.size() < kKeptAlive) {
            kept.push_back(impl);
        } else {
            kept[next] = impl;
            next = (next + 1) % kKeptAlive;
        }
    };
    bool fixed = gdi::testing::TestFontInUse();
    std::string family = fixed ? "DejaVu Sans Mono" : MappedFamily(lf);
    // A weight of 0 means the default, FW_NORMAL.
    int weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    // Only the bold bit of the weight enters the key, so 700 and 900 share a font, while underline
    // and strike-out are checked separately. Example key: "DejaVu Sans|-12|0|0|0".
    std::string key = family + "|" + std::to_string(lf.lfHeight) + "|" + std::to_string(weight >= 600) + "|" +
                      std::to_string(lf.lfItalic != 0) + "|" + std::to_string(fixed);
    std::lock_guard lock(FontMutex());
    auto it = cache.find(key);
    std::shared_ptr<FontImpl> impl;
    // lock() yields null once every owner has released the font, and then a new one is built.
    if (it != cache.end() && (impl = it->second.lock())) {
        // Underline and strike-out are drawn per font, not per face.
        auto copy = impl;
        // A cached font whose underline or strike-out differs is not reused. The new font built
        // below replaces it in the cache.
        if (copy->lf.lfUnderline == lf.lfUnderline && copy->lf.lfStrikeOut == lf.lfStrikeOut) {
            keep(copy);
            return copy;
        }
    }
    impl = std::make_shared<FontImpl>();
    impl->lf = lf;
    impl->lf.lfWeight = weight;
    impl->family = family;
    impl->fixed = fixed;
    FcPattern* match = Resolve(family, weight, lf.lfItalic, nullptr);
    std::string faceKey;
    cairo_font_face_t* face = match ? FaceFor(match, &faceKey) : nullptr;
    if (match) FcPatternDestroy(match);
    if (!face) {
        // No fonts at all: cairo's own default keeps things drawable.
        face = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        faceKey = "toy";
    }

    // The face's Windows metrics decide ascent and descent, as on the handheld.
    double upm = 2048, winAscent = 1901, winDescent = 483;
    {
        // The probe exists only to reach the FT_Face and is destroyed straight after.
        cairo_scaled_font_t* probe = Scaled(face, 64);
        FT_Face ft = cairo_ft_scaled_font_lock_face(probe);
        if (ft) {
            upm = ft->units_per_EM ? ft->units_per_EM : 2048;
            auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
            // OS/2 Windows metrics are used when their sum is non-zero. Otherwise FreeType's
            // ascender and descender are used, and the descender is negated because it is
            // negative.
            if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
                winAscent = os2->usWinAscent;
                winDescent = os2->usWinDescent;
            } else {
                winAscent = ft->ascender;
                winDescent = -ft->descender;
            }
            cairo_ft_scaled_font_unlock_face(probe);
        }
        cairo_scaled_font_destroy(probe);
    }
    if (fixed) {
        impl->em = 10;
        impl->ascent = gdi::testing::kTestFontAscent;
        impl->descent = gdi::testing::kTestFontHeight - gdi::testing::kTestFontAscent;
        impl->internalLeading = 0;
        impl->aveWidth = impl->maxWidth = gdi::testing::kTestFontAdvance;
    } else {
        // Example with 2048 units, ascent 1901 and descent 483: the cell is 2384/2048, about
        // 1.164. lfHeight 14 gives an em of about 12.03, and lfHeight -12, or 0 by default, gives
        // an em of 12.
        double cell = (winAscent + winDescent) / upm;
        double h = lf.lfHeight;
        if (h == 0) h = -12;
        // Negative: the character (em) height; positive: the whole cell.
        impl->em = h < 0 ? -h : h / cell;
        // The em is clamped to the range 1 to 2000, so extreme heights still give a usable font.
        if (impl->em > 2000) impl->em = 2000;
        if (impl->em < 1) impl->em = 1;
        // For em 12: ascent is 1901·12/2048 ≈ 11.14, which rounds to 11, and descent is
        // 483·12/2048 ≈ 2.83, which rounds to 3. That leaves an internal leading of 14 − 12 = 2.
        impl->ascent = Round(winAscent * impl->em / upm);
        impl->descent = Round(winDescent * impl->em / upm);
        impl->internalLeading = std::max(0, impl->ascent + impl->descent - Round(impl->em));
    }
    // faces[0] is always the primary face, and faceKeys stays parallel to faces by index.
    impl->faces.push_back(Scaled(face, impl->em));
    impl->faceKeys.push_back(faceKey);
    if (!fixed) {
        cairo_font_extents_t fe;
        cairo_scaled_font_extents(impl->faces[0], &fe);
        impl->maxWidth = Round(fe.max_x_advance);
        // Average width: the lower-case letters weighted as text, kept simple: 'x'.
        cairo_text_extents_t te;
        cairo_scaled_font_text_extents(impl->faces[0], "x", &te);
        impl->aveWidth = Round(te.x_advance);
    }
    cache[key] = impl;
    keep(impl);
    return impl;
}

std::shared_ptr<FontImpl> Realise(Font& font) {
    int mode = FontMode();
    // The font is realised again when it has none yet or when the test-font mode has changed since
    // it was last realised.
    if (!font.impl || font.implMode != mode) {
        font.impl = RealiseLogFont(font.lf);
        font.implMode = mode;
    }
    return font.impl;
}

// When dx is given, it must hold one width per UTF-16 unit, and a surrogate pair advances by both
// of its entries.
Layout LayOut(FontImpl& font, std::u16string_view text, const int* dx) {
    Layout l;
    l.glyphs.reserve(text.size());
    int x = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t c = text[i];
        size_t units = 1;
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. A lone surrogate is passed through as its own value.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        }
        GlyphInfo g = font.Glyph(c);
        // x is the pen position before this glyph, measured from the start of the text.
        l.glyphs.push_back(PlacedGlyph{i, units, c, g, x});
        if (dx) {
            for (size_t k = 0; k < units; ++k) x += dx[i + k];
        } else {
            x += g.advance;
        }
        i += units;
    }
    l.width = x;
    return l;
}

void ShowLayout(cairo_t* cr, FontImpl& font, const Layout& layout, std::u16string_view text, double x, double baseline,
                bool withText, const gdi::PixelScale& scale) {
    size_t n = layout.glyphs.size();
    size_t i = 0;
    // At a non-unit scale the baseline is rounded, then mapped to a device pixel edge, so every
    // glyph shares a pixel-aligned baseline.
    const double y = scale.One() ? baseline : scale.Edge(int(std::lround(baseline)));
    std::vector<cairo_glyph_t> run;
    std::vector<cairo_text_cluster_t> clusters;
    while (i < n) {
        int face = layout.glyphs[i].g.face;
        size_t j = i;
        run.clear();
        clusters.clear();
        std::string utf8;
        // Each run gathers consecutive glyphs from one face so that they can be drawn with a
        // single cairo call.
        while (j < n && layout.glyphs[j].g.face == face) {
            const PlacedGlyph& p = layout.glyphs[j];
            // Glyph 0 marks control characters and missing glyphs. It is dropped unless text is
            // attached, in which case it stays so the clusters cover every character.
            if (p.g.glyph != 0 || withText) {
                double gx = x + p.x, centred = 0;
                if (font.fixed) {
                    // Centre the monospaced glyph in its fixed cell.
                    cairo_glyph_t g{p.g.glyph, 0, 0};
                    cairo_text_extents_t e;
                    cairo_scaled_font_glyph_extents(font.faces[size_t(face)], &g, 1, &e);
                    // Example: a glyph advance of 6 in a cell of 8 is shifted right by 1.
                    centred = (gdi::testing::kTestFontAdvance - e.x_advance) / 2;
                }
                if (scale.One()) gx += centred;
                else gx = scale.Edge(int(std::lround(gx))) + centred * scale.factor;
                run.push_back(cairo_glyph_t{p.g.glyph, gx, y});
                if (withText) {
                    std::string u = Utf16ToUtf8(text.substr(p.index, p.units));
                    utf8 += u;
                    // Each cluster pairs one glyph with the UTF-8 bytes of its one or two UTF-16
                    // units.
                    clusters.push_back(cairo_text_cluster_t{int(u.size()), 1});
                }
            }
            ++j;
        }
        if (!run.empty()) {
            // The unit scale uses the font's own scaled faces. Other scales use the copies FaceAt
            // makes for that factor.
            cairo_set_scaled_font(cr, scale.One() ? font.faces[size_t(face)] : font.FaceAt(size_t(face), scale.factor));
            if (withText)
                cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), run.data(), int(run.size()), clusters.data(),
                                       int(clusters.size()), cairo_text_cluster_flags_t(0));
            else cairo_show_glyphs(cr, run.data(), int(run.size()));
        }
        i = j;
    }
}

}  // namespace gdi::detail

// fontconfig keeps the configuration it parses at first use for the life of
// the process, and the leak checker would report it at exit in every program
// and test that draws text. Only the sanitizer builds ever call this; the
// name is the one their runtime looks for.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
