// The scale a surface is drawn at, kept with the surface itself.
#include <cairo.h>

#include <cassert>

#include "platform/gdi/surface.h"

namespace gdi {

namespace {
const cairo_user_data_key_t kScaleKey{};
}  // namespace

PixelScale SurfaceScale(cairo_surface_t* surface) {
    const auto* factor =
        surface ? static_cast<const double*>(cairo_surface_get_user_data(surface, &kScaleKey)) : nullptr;
    return PixelScale{factor ? *factor : 1};
}

void SetSurfaceScale(cairo_surface_t* surface, double factor) {
    assert(factor >= 1);
    if (factor <= 1) {
        cairo_surface_set_user_data(surface, &kScaleKey, nullptr, nullptr);
        return;
    }
    cairo_surface_set_user_data(surface, &kScaleKey, new double(factor),
                                [](void* kept) { delete static_cast<double*>(kept); });
}

}  // namespace gdi
