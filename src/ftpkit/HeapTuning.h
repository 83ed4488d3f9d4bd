#pragma once

namespace ftpkit {

// Keeps the C library's allocator from mapping and unmapping memory for the large, short-lived buffers of
// transfers. Called once at program start, before any thread starts; does nothing where the C library has
// no such settings.
void tuneHeapForTransfers();

// Hands the memory the allocator keeps free back to the system: after a large listing is dropped, its
// pages lie among live ones, where the automatic trim at the heap's top never reaches them.
void giveBackFreeMemory();

} // namespace ftpkit
