#include "ftpkit/HeapTuning.h"

#include <cstdlib>
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TQ_OWN_ALLOCATOR 1
#endif

// A TLS read's buffer (above glibc's default mmap threshold of 128 KiB) stays on the heap once tuned, instead
// of being mapped and unmapped at every read.
TEST(HeapTuning, ATransferBufferStaysOnTheHeap)
{
#if !defined(__GLIBC__) || defined(TQ_OWN_ALLOCATOR)
    GTEST_SKIP() << "only glibc's own allocator is tuned";
#else
    ftpkit::tuneHeapForTransfers();
    const size_t mappedBefore = mallinfo2().hblks;
    void *block = std::malloc(1024 * 1024);
    ASSERT_NE(block, nullptr);
    const size_t mappedWith = mallinfo2().hblks;
    std::free(block);
    EXPECT_EQ(mappedWith, mappedBefore);
#endif
}
