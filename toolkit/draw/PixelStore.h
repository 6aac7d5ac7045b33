// Memory for the rows of big pictures and for page canvases. A decoded
// picture's rows are written once, front to back, and a fresh block costs
// the kernel's clearing of every page on first touch, about as much as the
// decoding itself for big pictures. A slide show frees one picture and
// decodes the next of the same size; a page drops its canvas and draws the
// next one at every picture that arrives and at every page change, and a
// frameset draws several at once. So freed big blocks are kept, a few of
// them, and handed to the next picture or canvas that fits one, whose
// decoder or paint writes every byte it shows. The newest kept block stays
// in place; the older ones are given back to the kernel lazily: it takes
// their pages when it runs short of memory, and until then a page written
// again is used as it stands, with no fault and no clearing.
#pragma once

#include <cstddef>

// Blocks from this size on are kept; smaller ones come and go through the
// ordinary allocator, which reuses them cheaply anyway.
inline constexpr size_t kPixelStoreFrom = size_t{2} << 20;

// How many big blocks are kept, and their bytes in all (the oldest leave
// first): the canvases of a frameset of four pages, two of them long.
inline constexpr size_t kPixelKeptBlocks = 4;
inline constexpr size_t kPixelKeptBytes = size_t{256} << 20;

// Blocks between this size and kPixelStoreFrom (a page's pictures, their
// received bodies) are shelved when freed, up to kPixelShelfBytes in all,
// the oldest leaving first. The ordinary allocator maps each of them afresh
// and unmaps it at its end, so every picture of a page paid a fault per
// 4 KiB of its rows and of its body; a shelved block is handed to the next
// request it fits with its pages still in place.
inline constexpr size_t kPixelShelfFrom = size_t{128} << 10;
inline constexpr size_t kPixelShelfBytes = size_t{12} << 20;

// A block of at least `bytes` (not cleared), or null when memory runs out:
// the newest kept or shelved block within a quarter of the request, or a
// fresh one. Free it with zelPixels_Free.
unsigned char* zelPixels_New(size_t bytes);

// A block of at least `bytes` for a canvas (not cleared): the newest kept
// block big enough and at most kCanvasSlack bigger, else the smallest kept
// block big enough, however much bigger, as pages differ in height; its
// pages more than kCanvasSlack past `bytes` go back to the kernel lazily.
// Free it with zelPixels_Free.
unsigned char* zelPixels_NewCanvas(size_t bytes);

// What a canvas keeps in place of a bigger block past its own size: pages
// of neighbouring heights take turns with the block.
inline constexpr size_t kCanvasSlack = size_t{8} << 20;

// Frees a block from zelPixels_New or zelPixels_NewCanvas, or any array
// from new[] (null does nothing). A big block is kept, a smaller one from
// kPixelShelfFrom on shelved, for the next request it fits.
void zelPixels_Free(unsigned char* block);

// Bytes of the big blocks kept (at most kPixelKeptBytes).
size_t zelPixels_Kept();

// Bytes on the shelf (at most kPixelShelfBytes).
size_t zelPixels_Shelved();

// Frees every kept and shelved block.
void zelPixels_Release();
