// Memory for the rows of big pictures. A decoded picture's rows are written
// once, front to back, and a fresh block costs the kernel's clearing of
// every page on first touch, about as much as the decoding itself for big
// pictures. A slide show frees one picture and decodes the next of the same
// size: the last big block freed is kept and handed to the next picture
// that fits it, whose decoder writes every byte it shows. Paint ports as big
// as a page take their pixels here too (and clear them): each page drops
// its canvas and draws the next one of about its size.
#pragma once

#include <cstddef>

// Blocks from this size on are kept; smaller ones come and go through the
// ordinary allocator, which reuses them cheaply anyway.
inline constexpr size_t kPixelStoreFrom = size_t{2} << 20;

// Blocks between this size and kPixelStoreFrom (a page's pictures, their
// received bodies) are shelved when freed, up to kPixelShelfBytes in all,
// the oldest leaving first. The ordinary allocator maps each of them afresh
// and unmaps it at its end, so every picture of a page paid a fault per
// 4 KiB of its rows and of its body; a shelved block is handed to the next
// request it fits with its pages still in place.
inline constexpr size_t kPixelShelfFrom = size_t{128} << 10;
inline constexpr size_t kPixelShelfBytes = size_t{12} << 20;

// A block of at least `bytes` (not cleared), or null when memory runs out.
// Free it with zelPixels_Free.
unsigned char* zelPixels_New(size_t bytes);

// A block of at least `bytes` for a canvas (not cleared): the kept block
// whenever it is big enough, as pages differ in height; its pages more than
// kCanvasSlack past `bytes` go back to the kernel, so a short page after a
// long one does not hold the long one's memory. Free it with zelPixels_Free.
unsigned char* zelPixels_NewCanvas(size_t bytes);

// What a canvas keeps of a bigger block past its own size: pages of
// neighbouring heights take turns with the block, and handing a few
// megabytes back (a system call that stops every thread's use of the
// mapping) and faulting them in again for the next page cost more than they
// are worth.
inline constexpr size_t kCanvasSlack = size_t{8} << 20;

// Frees a block from zelPixels_New or zelPixels_NewCanvas, or any array from new[] (null does
// nothing). The last big block freed is kept for the next picture.
void zelPixels_Free(unsigned char* block);

// Bytes kept for the next picture (0 or one block's size).
size_t zelPixels_Kept();

// Bytes on the shelf (at most kPixelShelfBytes).
size_t zelPixels_Shelved();
