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

// The one progress callback (percent) of the erase and the two writers.
void flash_set_progress_callback(void (*callback)(int percent));
