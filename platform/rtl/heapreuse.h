// Keeping freed heap memory mapped for the next allocations of the process.
#pragma once

// A document's tree is hundreds of megabytes of small objects and a few large
// strings. By default malloc hands large blocks to mmap and gives the top of the
// heap back to the kernel once a tree is freed, so the next document faults all
// of it in again, the kernel clearing each page first. After this call, blocks
// below 32 MB come from the heap, and memory freed at its top stays mapped for
// reuse until more than 256 MB lies free there; then malloc gives that back, all
// of it. So the resident set stays near its peak and does not grow from one
// document to the next. (The object pools' blocks are never given back.) Called
// once at start-up; calling it again changes nothing.
void KeepFreedMemoryMapped();
