#include "platform/ProgressBars.h"

#include <QProgressBar>
#include <algorithm>
#include <climits>
#include <cmath>

namespace platform {

namespace {

// The bar's steps for a total beyond the int range.
constexpr double ScaledSteps = 1000000.0;

} // namespace

void setProgress(QProgressBar *bar, double done, double total)
{
    total = std::isfinite(total) ? std::max(total, 0.0) : 0.0;
    done = std::isfinite(done) ? std::clamp(done, 0.0, total) : 0.0;
    if (total <= INT_MAX) {
        bar->setRange(0, int(total));
        bar->setValue(int(done));
    } else {
        bar->setRange(0, int(ScaledSteps));
        bar->setValue(int(std::floor(done / total * ScaledSteps)));
    }
}

} // namespace platform
