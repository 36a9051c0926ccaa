#pragma once

// Keeps glibc from handing the decoders' memory back to the system after every file.
//
// Opening a decoder allocates and clears a few blocks of 0.2 to 0.8 MB. With glibc's defaults such
// blocks are mapped afresh and unmapped again on every open, and the heap's free top is trimmed
// back to the system as soon as it passes 128 KB; the next file then pays for new pages, which on a
// loaded machine made the probe of a small file take 25-40 ms instead of about 1 ms. With the
// limits below, blocks up to 32 MB come from the heap and up to 64 MB of free heap stay with the
// process, so repeated opens reuse the same memory.
//
// Process-wide; the first call sets the limits, later calls do nothing. Safe on any thread.
void settleHeapForMedia();
