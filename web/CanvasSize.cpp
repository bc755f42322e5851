#include "web/CanvasSize.h"

#include <algorithm>
#include <cmath>

namespace web {

namespace {

double validRatio(double pixelRatio) { return std::isfinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1.0; }

Backing scaled(double w, double h, double ratio) {
    Backing b;
    b.width = std::max(1, int(std::lround(w * ratio)));
    b.height = std::max(1, int(std::lround(h * ratio)));
    return b;
}

}  // namespace

Backing backingSize(eng::Size css, double pixelRatio, eng::Size design) {
    const double w = std::max(1.0, double(css.width)), h = std::max(1.0, double(css.height));
    double ratio = validRatio(pixelRatio);
    const double cap = kMaxBackingPixelsPerDesignPixel * double(design.width) * double(design.height);
    const double pixels = (w * ratio) * (h * ratio);
    if (cap > 0 && pixels > cap) ratio = std::max(1.0, ratio * std::sqrt(cap / pixels));
    return scaled(w, h, ratio);
}

Backing softwareBackingSize(eng::Size css, double pixelRatio, eng::Size design, eng::ResolutionPolicy policy) {
    const double w = std::max(1.0, double(css.width)), h = std::max(1.0, double(css.height));
    double ratio = validRatio(pixelRatio);
    if (design.width > 0 && design.height > 0) {
        // CSS pixels per design point, as the view fits the canvas to a frame of this shape.
        const double perPoint = policy == eng::ResolutionPolicy::FixedHeight
                                    ? h / design.height
                                    : std::min(w / design.width, h / design.height);
        ratio = std::min(ratio, 1.0 / perPoint);
    }
    return scaled(w, h, ratio);
}

}  // namespace web
