// Memory for the rows of big pictures and for page canvases. A slide show
// frees one picture and decodes the next of the same size; a page drops
// its canvas and draws the next one of about its size at every picture
// that arrives and at every page change; a frameset draws several at once.
// Freed big blocks are kept, a few of them, for the next picture or canvas
// of about their size, whose decoder or paint writes every byte it shows.
// The newest kept blocks keep their pages, within a small bound, so that the
// next picture of a slide show or the next page's canvas is written where
// the last one was, with no fault and no page for the kernel to clear; what
// is kept past that bound holds address space only (its pages go back to
// the kernel as it is kept), and a block taken fresh first gives back every
// kept block that holds no pages.
#pragma once

#include <cstddef>

// Blocks from this size on are kept; smaller ones come and go through the
// ordinary allocator, which reuses them cheaply anyway.
inline constexpr size_t kPixelStoreFrom = size_t{2} << 20;

// How many big blocks are kept, and their bytes in all (the oldest leave
// first): the canvases of a frameset of four pages, two of them long.
inline constexpr size_t kPixelKeptBlocks = 4;
inline constexpr size_t kPixelKeptBytes = size_t{256} << 20;

// The bytes of the kept blocks' pages that stay in place: the canvas of a
// band of a long 1280x720 page beside that of a shorter page, or beside a
// 1920x1080 picture; or a few full-screen pictures of a slide show. What
// else is kept gives its pages back to the kernel, the oldest first.
inline constexpr size_t kPixelKeptResident = size_t{24} << 20;

// The size of a fresh big block for a request of `asked` bytes: a
// sixteenth more, so that the next canvas or picture a little bigger (pages
// a few rows apart) shares the block. Only what is written takes memory.
constexpr size_t pixelBlockBytes(size_t asked) { return asked + asked / 16; }

// Blocks between this size and kPixelStoreFrom (a page's pictures, their
// received bodies) are shelved when freed, up to kPixelShelfBytes in all,
// the oldest leaving first. The ordinary allocator maps each of them afresh
// and unmaps it at its end, so every picture of a page paid a fault per
// 4 KiB of its rows and of its body; a shelved block is handed to the next
// request it fits with its pages still in place.
inline constexpr size_t kPixelShelfFrom = size_t{128} << 10;
inline constexpr size_t kPixelShelfBytes = size_t{12} << 20;

// A block of at least `bytes` (not cleared: it may hold what its last user
// wrote), or null when memory runs out: the newest kept or shelved block
// from `bytes` to a quarter more, or a fresh one. Free it with
// zelPixels_Free.
unsigned char* zelPixels_New(size_t bytes);

// Frees a block from zelPixels_New, or any array from new[] (null does
// nothing). A big block is kept, a smaller one from kPixelShelfFrom on
// shelved, for the next request it fits.
void zelPixels_Free(unsigned char* block);

// Bytes of the big blocks kept (at most kPixelKeptBytes), as address space.
size_t zelPixels_Kept();

// Bytes of the kept blocks whose pages stay in place (at most
// kPixelKeptResident): memory the box holds for speed.
size_t zelPixels_KeptResident();

// Bytes on the shelf (at most kPixelShelfBytes).
size_t zelPixels_Shelved();

// Frees every kept and shelved block.
void zelPixels_Release();
