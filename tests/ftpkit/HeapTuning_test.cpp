#include "ftpkit/HeapTuning.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Whether the allocator really takes the settings: the calls compile to nothing where the C library is not
// recognised, and so they once did here, silently.

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    return status.readAll().split(' ').value(1).toLongLong() * 4096;
}

// The bytes the allocator holds as separate mappings.
size_t mappedBytes()
{
    return mallinfo2().hblkhd;
}

TEST(HeapTuning, aTransferBufferBelowFourMebibytesStaysOnTheHeapAndALargerOneIsMapped)
{
    ftpkit::tuneHeapForTransfers();
    constexpr size_t mebibyte = 1024 * 1024;
    const struct
    {
        size_t size;
        bool mapped;
    } cases[] = { { 3 * mebibyte, false }, { 6 * mebibyte, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const size_t before = mappedBytes();
        void *block = std::malloc(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(mappedBytes() > before, c.mapped);
        std::free(block);
    }
}

TEST(HeapTuning, freeMemoryAmongLiveBlocksGoesBackToTheSystem)
{
    ftpkit::tuneHeapForTransfers();
    // 32 MiB of small blocks, written so that their pages are resident, then freed below a block that
    // stays: no trim at the heap's top reaches them.
    constexpr size_t blockSize = 4096;
    constexpr size_t count = 8192;
    std::vector<void *> blocks(count + 1);
    for (void *&block : blocks) {
        block = std::malloc(blockSize);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5a, blockSize);
    }
    // The last block, carved from the heap's top after the others, stays.
    void *const pin = blocks.back();
    blocks.pop_back();
    for (void *block : blocks)
        std::free(block);
    const qint64 before = residentBytes();
    ftpkit::giveBackFreeMemory();
    EXPECT_GT(before - residentBytes(), qint64(24) << 20);
    std::free(pin);
}

#endif // a sanitizer brings its own allocator, which takes none of these settings

} // namespace
