#pragma once

namespace ftpkit {

// Keeps the C library's allocator from mapping and unmapping memory for the large, short-lived buffers of
// a TLS transfer. Called once at program start, before any thread starts; does nothing where the C
// library has no such settings.
void tuneHeapForTransfers();

} // namespace ftpkit
