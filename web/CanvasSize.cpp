#include "web/CanvasSize.h"

#include <algorithm>
#include <cmath>

namespace web {

Backing backingSize(eng::Size css, double pixelRatio, eng::Size design) {
    const double w = std::max(1.0, double(css.width)), h = std::max(1.0, double(css.height));
    double ratio = std::isfinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1.0;
    const double cap = kMaxBackingPixelsPerDesignPixel * double(design.width) * double(design.height);
    const double pixels = (w * ratio) * (h * ratio);
    if (cap > 0 && pixels > cap) ratio = std::max(1.0, ratio * std::sqrt(cap / pixels));
    Backing b;
    b.width = std::max(1, int(std::lround(w * ratio)));
    b.height = std::max(1, int(std::lround(h * ratio)));
    return b;
}

}  // namespace web
