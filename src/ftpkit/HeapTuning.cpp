#include "ftpkit/HeapTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc: without a C library header first, the tuning compiled to nothing

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ftpkit {

void tuneHeapForTransfers()
{
#if defined(__GLIBC__)
    // Transfers allocate and free buffers above glibc's mmap threshold (128 KiB until its first large
    // free): a TLS data connection's gathered records alone take 130 KiB. Each would be a new
    // mapping, faulted in page by page and unmapped again, file after file. Fixed thresholds keep such
    // buffers on the heap and let freed memory be reused instead of trimmed: the heap keeps at most a few
    // MiB it does not need, and the threshold no longer moves with what was freed last.
    constexpr int mmapThreshold = 4 * 1024 * 1024;
    constexpr int trimThreshold = 8 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mmapThreshold);
    mallopt(M_TRIM_THRESHOLD, trimThreshold);
#endif
}

void giveBackFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ftpkit
