// Keeping freed heap memory mapped for the next allocations of the process.
#pragma once

// A document's tree is hundreds of megabytes of small objects and a few large
// strings. By default malloc hands large blocks to mmap and gives the top of the
// heap back to the kernel once a tree is freed, so the next document faults all
// of it in again, the kernel clearing each page first. After this call, blocks
// below 32 MB come from the heap and up to 256 MB freed at its top stays mapped
// for reuse; beyond that it is given back, so the resident set stays near its
// peak and does not grow from one document to the next. Called once at
// start-up; calling it again changes nothing.
void KeepFreedMemoryMapped();
