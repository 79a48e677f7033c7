// A one-pass lister: the least work a reader that lists the corpus's lines could do. It reads the
// file's first 4096 bytes and stats exif.ini, as the floor does, then walks IFD0 and the Exif
// directory once, writing "Name: value" lines straight into one text with the reader's own
// number formatting: no records, no exif.ini sections, no collection, no faults to report. It
// knows only the field types and tags the benchmark corpus holds; exif_bench checks that its
// lines equal ListInfo(True)'s for every corpus file before it times anything.
#pragma once

#include <string>

namespace velmo::exif::bench {

// Appends the listing of the file at path to lines (cleared first); ini_path is stat'ed only.
void list_in_one_pass(const std::string& path, const std::string& ini_path, std::string& lines);

}  // namespace velmo::exif::bench
