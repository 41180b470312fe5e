// iconscale IN.png SIZE OUT.png: a program's icon at SIZE x SIZE for the
// desktop's icon theme. Small pixel pictures are enlarged by whole pixels
// (nearest), so they stay sharp; larger ones are reduced smoothly. Exit
// status 0, or 1 with a message when IN cannot be read or OUT written.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: iconscale IN.png SIZE OUT.png\n", stderr);
        return 1;
    }
    const int size = std::atoi(argv[2]);
    cairo_surface_t* in = cairo_image_surface_create_from_png(argv[1]);
    if (cairo_surface_status(in) != CAIRO_STATUS_SUCCESS || size < 1 || size > 1024) {
        std::fprintf(stderr, "iconscale: cannot read %s\n", argv[1]);
        return 1;
    }
    const int w = cairo_image_surface_get_width(in), h = cairo_image_surface_get_height(in);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(out);
    // The picture keeps its shape, centred in the square.
    const double scale = double(size) / (w > h ? w : h);
    cairo_translate(cr, (size - w * scale) / 2, (size - h * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, in, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), scale >= 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(out, argv[3]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    cairo_surface_destroy(in);
    if (!ok) std::fprintf(stderr, "iconscale: cannot write %s\n", argv[3]);
    return ok ? 0 : 1;
}
