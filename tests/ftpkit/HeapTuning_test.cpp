#include "ftpkit/HeapTuning.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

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

// Free memory among live blocks, which no trim at the heap's top reaches, goes back to the system: what a
// large listing leaves once the window has left its folder.
TEST(HeapTuning, FreeMemoryAmongLiveBlocksGoesBackToTheSystem)
{
#if !defined(__GLIBC__) || defined(TQ_OWN_ALLOCATOR)
    GTEST_SKIP() << "only glibc's own allocator is trimmed";
#else
    const auto resident = [] {
        QFile status(QStringLiteral("/proc/self/statm"));
        return status.open(QIODevice::ReadOnly) ? status.readAll().split(' ').value(1).toLongLong() * 4096 : -1;
    };
    ftpkit::tuneHeapForTransfers();
    // 32 MiB of small blocks, written so that their pages are resident; the last, carved from the heap's top
    // after the others, stays while they are freed.
    constexpr size_t blockSize = 4096;
    std::vector<void *> blocks(8193);
    for (void *&block : blocks) {
        block = std::malloc(blockSize);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5a, blockSize);
    }
    void *const pin = blocks.back();
    blocks.pop_back();
    for (void *block : blocks)
        std::free(block);
    const qint64 before = resident();
    ftpkit::giveBackFreeMemory();
    EXPECT_GT(before - resident(), qint64(24) << 20);
    std::free(pin);
#endif
}
