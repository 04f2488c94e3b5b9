// The snapshot file: the sorted full paths of all files below the watched folder, one per line.
//
// Written as UTF-8 with a byte-order mark and CR LF after every entry, so that paths outside the
// ANSI code page survive the round trip (otherwise such a path would differ from the fresh
// listing at every check and every check would send a mail). No files give an empty file of
// 0 bytes. Read: a UTF-8 or UTF-16 (LE/BE) byte-order mark selects that encoding, otherwise the
// ANSI code page applies (snapshots of older versions); lines end with CR LF, LF or CR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/path_list.h"

// The entries of a snapshot file's bytes. UTF-8 text is split where it lies: the entries are
// moved together over the line ends inside the same buffer, never copied line by line.
platform::PathList DecodeSnapshot(std::string bytes);

// The file's bytes for the entries in list order, or in the given order (positions in entries).
std::string EncodeSnapshot(const platform::PathList& entries);
std::string EncodeSnapshot(const platform::PathList& entries,
                           const std::vector<std::size_t>& order);

// The longest snapshot that is read: about a million paths. Decoded, a snapshot takes about twice
// its size in memory, which a 32-bit service must find room for beside the fresh listing; a file
// longer than that (a corrupt or planted one, a sparse terabyte) ends the check with an error that
// names it, instead of exhausting the memory.
constexpr std::uint64_t LargestSnapshotBytes = 256u << 20;

// A missing file is an error here; the caller decides what a missing snapshot means. Longer than
// LargestSnapshotBytes: platform::FileTooLargeError, nothing read.
platform::PathList ReadSnapshot(const std::string& path);
// Replaces the file atomically: a crash never leaves half a snapshot behind.
void WriteSnapshot(const std::string& path, const platform::PathList& entries,
                   const std::vector<std::size_t>& order);
