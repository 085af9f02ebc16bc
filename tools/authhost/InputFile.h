// The files named on authhost's command line are refused at once when they are no file to
// read (a folder, a FIFO, a device): a FIFO would otherwise hold the program for ever.
#pragma once

#include <string>

// False with "the <role> <path> is a FIFO, not a file" (or a folder, a device...); true for a
// regular file and for a missing one, whose reader reports it.
bool CheckInputFile(const std::string& role, const std::string& path, std::string& error);
