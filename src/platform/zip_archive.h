// Zip containers through libzip: writing entries (stored or deflated, in the order added) and
// reading entries with a size limit checked before anything is inflated.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ZipWriter;
// Starts a new archive for path; nothing is written there until zipCommit succeeds (libzip writes
// a temporary file beside it and renames it over the target). Null when it cannot be started.
ZipWriter *zipCreate(const char *path);
// Adds an entry; `stored` keeps it uncompressed. The writer keeps the bytes until commit.
bool zipAdd(ZipWriter *writer, const std::string &name, std::vector<uint8_t> &&bytes, bool stored);
// Writes the archive and frees the writer; false (and the target as it was) on any failure.
bool zipCommit(ZipWriter *writer);
// Frees the writer without writing anything.
void zipDiscard(ZipWriter *writer);

struct ZipReader;
// Opens an archive after a consistency check of its directory; null with a reason otherwise.
ZipReader *zipOpen(const char *path, std::string &detail);
// Entry names in the order of the directory.
std::vector<std::string> zipNames(ZipReader *reader);
// True when the entry exists.
bool zipHas(ZipReader *reader, const std::string &name);
// Reads a whole entry. Refused (false, with a reason) when it is missing, claims more than
// maxBytes, or its data does not match its declared size and checksum.
bool zipRead(ZipReader *reader, const std::string &name, uint64_t maxBytes, std::vector<uint8_t> &out,
             std::string &detail);
void zipClose(ZipReader *reader);

}  // namespace platform
