#pragma once

class QProgressBar;

namespace platform {

// Shows done of total on a bar. A bar holds ints: a total beyond their range is shown in proportion,
// never wrapped. done is held between 0 and total; a total of 0 leaves the bar without a known end.
void setProgress(QProgressBar *bar, double done, double total);

} // namespace platform
