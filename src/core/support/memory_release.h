#pragma once

// Hands the heap memory the process has freed back to the system. A long build of
// short-lived pieces (the cache warm-up over years of sales) leaves the allocator holding
// far more than is still in use; the system allocator of other platforms returns it
// by itself, so there this does nothing.
void releaseFreedMemory();
