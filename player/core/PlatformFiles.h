// Small readers of the platform's files: frame-buffer driver parameters and
// the automounter's notes on USB disks. Every path is a box path.
#pragma once
#include <string>

// The first line (at most 127 characters) of the frame-buffer driver's
// parameter `name`, in one static buffer; empty when it cannot be read.
const char* tvHostApp_readFBParam(const char* name);
// The model of the disk mounted at `mountPoint` ("/media/disk-2"), without
// its trailing blanks; empty when the automounter noted nothing for it.
std::string tvHostApp_automountModel(const char* mountPoint);
// 1 when "/media/disk" (n = 0) or "/media/disk-<n>" is a directory that the
// automounter has noted as mounted, else 0.
int tvHostApp_mountPointReady(int n);
