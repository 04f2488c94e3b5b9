// The snapshot file: the sorted full paths of all files below the watched folder, one per line.
//
// Written as UTF-8 with a byte-order mark and CR LF after every entry, so that paths outside the
// ANSI code page survive the round trip (otherwise such a path would differ from the fresh
// listing at every check and every check would send a mail). No files give an empty file of
// 0 bytes. Read: a UTF-8 or UTF-16 (LE/BE) byte-order mark selects that encoding, otherwise the
// ANSI code page applies (snapshots of older versions); lines end with CR LF, LF or CR.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> DecodeSnapshot(const std::string& bytes);
std::string EncodeSnapshot(const std::vector<std::string>& entries);

// A missing file is an error here; the caller decides what a missing snapshot means.
std::vector<std::string> ReadSnapshot(const std::string& path);
// Replaces the file atomically: a crash never leaves half a snapshot behind.
void WriteSnapshot(const std::string& path, const std::vector<std::string>& entries);
