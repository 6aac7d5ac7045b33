// NAND flash primitives on an MTD partition ("/dev/mtd2", "/dev/mtd6", ...),
// skipping bad erase blocks. Reading and writing accept NAND with pages of
// 512, 256 or 2048 bytes and 16, 8 or 64 spare bytes.
#pragma once

// 0; -1 open failed; -2 no device information; -3 not such a NAND;
// -4 bad-block query failed; -5 short page read.
int flash_read(const char* device, void* buf, int n);

// 0; -1 open failed; -2 no device information; -3 an erase failed.
int flash_erase(const char* device);

// 0; -1 open failed; -2 no device information, not such a NAND, no spare-area
// layout, or the partition's good blocks cannot hold the data; -4 bad-block
// query failed, a page write failed, or the partition ended before all data
// was written. n must be a whole number of pages.
int flash_write_buffer(const char* device, const void* data, int n);

// As flash_write_buffer with the data from an image file (the last page
// padded with 0xFF); also -1 when the image cannot be opened and -5 when
// reading it fails.
int flash_write_image(const char* device, const char* imagePath);

// Checks, without changing anything, that flash_write_buffer could write n
// bytes: the same results as its checks before the first write.
int flash_check_room(const char* device, int n);

// Copies: a partition can hold the same n bytes more than once, each copy in
// the good erase blocks that follow those of the copy before it; copy 0 is
// where flash_read and flash_write_buffer put them. A save that writes one
// copy while the other stays whole survives losing power at any moment.

// How many copies of n bytes the partition's good blocks hold (at least 1),
// or the negative result of flash_write_buffer's checks.
int flash_copy_room(const char* device, int n);

// As flash_read, from copy `copy`; also -6 when the partition holds no such copy.
int flash_read_copy(const char* device, int copy, void* buf, int n);

// Erases only the good erase blocks of copy `copy` of n bytes. 0; -1 open
// failed; -2 no device information; -3 an erase failed; -4 bad-block query
// failed; -6 no such copy.
int flash_erase_copy(const char* device, int copy, int n);

// As flash_write_buffer, into copy `copy` (erased before); also -6 when the
// partition holds no such copy.
int flash_write_copy(const char* device, int copy, const void* data, int n);

// The one progress callback (percent) of the erases and the writers.
void flash_set_progress_callback(void (*callback)(int percent));
