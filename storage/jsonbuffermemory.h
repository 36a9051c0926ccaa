#pragma once

#include <QtGlobal>

// A large project's text is read into, and its timeline written from, one buffer of tens of
// megabytes. Filled page by page, a fresh buffer of 4 KiB pages costs a page fault per page, and
// every pass over it a TLB miss per page; on a virtual machine these are the largest cost of opening
// a large project. Asks the kernel to back the buffer's whole pages with huge pages where it allows
// that (transparent huge pages in "madvise" or "always" mode). Advice only: elsewhere the buffer
// stays ordinary memory. Call it before the buffer is first written.
void adviseHugePages(char *data, qint64 size);
