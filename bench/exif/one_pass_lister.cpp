/*
 * Produces ListInfo(True)-style lines from a single 4096-byte read. list_in_one_pass finds the
 * Exif signature, takes the byte order and IFD0 offset from the TIFF header, and hands both to
 * list_directory. list_directory appends one "Name: value" line per entry, picks the formatting by
 * field type through append_number, append_rational and append_undefined, and returns the Exif
 * directory's offset so the caller can list that directory second. Every offset is checked against
 * the bytes actually read, and an entry whose value falls outside them keeps its name with an
 * empty value.
 */
#include "one_pass_lister.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "exif/byte_view.h"
#include "exif/catalogue.h"
#include "exif/number_text.h"

namespace velmo::exif::bench {

namespace {

void append_number(std::string& lines, uint64_t value)
{
    // Twenty digits hold any uint64_t, so 24 never runs short.
    char digits[24];
    lines.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

// A single rational as the reader shows it, with the corpus's formulas.
void append_rational(std::string& lines, int32_t id, double quotient)
{
    switch (id) {
    // ExposureTime is stored as seconds and shown as its reciprocal: 1/250 s is a quotient of
    // 0.004, which is written as 250.
    case tag::ExposureTime: append_fixed_text(lines, 1 / quotient, 0); return;
    case tag::ShutterSpeedValue: append_fixed_text(lines, std::pow(2.0, quotient), 0); return;
    case tag::ApertureValue:
    case tag::MaxApertureValue: append_fixed_text(lines, std::pow(std::sqrt(2.0), quotient), 1); return;
    default: append_fixed_text(lines, quotient, 1); return;
    }
}

void append_undefined(std::string& lines, int32_t id, const uint8_t* value)
{
    static constexpr std::string_view components[] = { "", "Y", "Cb", "Cr", "R", "G", "B" };
    switch (id) {
    case tag::ExifVersion:
    case tag::FlashPixVersion:
        // Four ASCII digits: the first two become a number, which drops a leading zero, and the
        // last two follow a dot, so "0230" lists as 2.30.
        append_number(lines, static_cast<uint64_t>((value[0] - '0') * 10 + (value[1] - '0')));
        lines += '.';
        lines.append(reinterpret_cast<const char*>(value) + 2, 2);
        return;
    case tag::ComponentsConfiguration:
        // Each of the four bytes names a component and 0 names none, so bytes 1,2,3,0 give YCbCr;
        // the modulo keeps any other byte inside the table.
        for (int i = 0; i < 4; ++i)
            lines += components[value[i] % std::size(components)];
        return;
    default:
        append_number(lines, value[0]);
        return;
    }
}

// Lists one directory; returns the Exif directory's offset from the TIFF header, or 0.
uint32_t list_directory(const uint8_t* window, size_t size, size_t tiff, size_t at, ByteOrder order, std::string& lines)
{
    if (at + 2 > size)
        return 0;
    const unsigned count = load_u16(window + at, order);
    uint32_t exif_offset = 0;
    // Stops at the first entry that would run past the read, even when count promises more.
    for (unsigned k = 0; k < count && at + 2 + 12 * (k + 1) <= size; ++k) {
        const uint8_t* entry = window + at + 2 + 12 * k;
        const int32_t id = load_u16(entry, order);
        const int32_t type = load_u16(entry + 2, order);
        // Field types past the size table count as zero bytes, which keeps their value inline.
        const uint64_t bytes = type <= highest_field_type ? uint64_t(format_sizes[static_cast<size_t>(type)]) * load_u32(entry + 4, order) : 0;
        // Offsets, not pointers, are compared: a value offset may point anywhere.
        const uint64_t value_at = bytes > 4 ? uint64_t(tiff) + load_u32(entry + 8, order) : uint64_t(entry + 8 - window);

        lines += catalogue_name(id);
        lines += ": ";
        // A value outside the read leaves the line as the name alone, still ended below.
        if (value_at + bytes <= size) {
            const uint8_t* value = window + value_at;
            switch (type) {
            case Ascii: {
                size_t length = bytes;
                // Trailing NULs of the stored string are dropped before it is appended.
                while (length > 0 && value[length - 1] == 0)
                    --length;
                lines.append(reinterpret_cast<const char*>(value), length);
                break;
            }
            case Short: append_number(lines, load_u16(value, order)); break;
            case LongType:
                append_number(lines, load_u32(value, order));
                // The Exif pointer is listed like any other long and also kept for the caller.
                if (id == tag::ExifOffset)
                    exif_offset = load_u32(value, order);
                break;
            case Rational: append_rational(lines, id, double(load_u32(value, order)) / double(load_u32(value + 4, order))); break;
            case SRational:
                append_rational(lines, id, double(int32_t(load_u32(value, order))) / double(int32_t(load_u32(value + 4, order))));
                break;
            case Undefined: append_undefined(lines, id, value); break;
            default: append_number(lines, value[0]); break;
            }
        }
        lines += "\r\n";
    }
    return exif_offset;
}

}  // namespace

void list_in_one_pass(const std::string& path, const std::string& ini_path, std::string& lines)
{
    lines.clear();
    // Eight bytes past what is read: a rational of no components is still read from its entry.
    constexpr size_t window_size = 4096;
    std::array<uint8_t, window_size + 8> window;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // A failed open is treated like an empty read: nothing is listed.
    const ssize_t got = fd < 0 ? -1 : ::read(fd, window.data(), window_size);
    if (fd >= 0)
        ::close(fd);
    // Stat'ed whatever the read gave, so each call pays what the floor pays.
    struct stat info;
    (void)::stat(ini_path.c_str(), &info);
    if (got <= 0)
        return;

    const auto size = static_cast<size_t>(got);
    // Zeroes the eight spare bytes, so an inline read that runs past the data sees zeros rather
    // than whatever the array held.
    std::memset(window.data() + size, 0, 8);
    const void* signature = ::memmem(window.data(), size, "Exif\0", 5);
    if (!signature)
        return;
    // The TIFF header starts after the six-byte Exif header, and eight of its bytes are needed for
    // the byte order and the IFD0 offset.
    const size_t tiff = static_cast<size_t>(static_cast<const uint8_t*>(signature) - window.data()) + 6;
    if (tiff + 8 > size)
        return;
    // Any first byte other than 'I' is taken as big-endian.
    const ByteOrder order = window[tiff] == 'I' ? ByteOrder::LittleEndian : ByteOrder::BigEndian;
    const uint32_t exif_offset = list_directory(window.data(), size, tiff, tiff + load_u32(window.data() + tiff + 4, order), order, lines);
    // Zero means IFD0 had no readable ExifOffset entry, so only IFD0 is listed.
    if (exif_offset != 0)
        list_directory(window.data(), size, tiff, tiff + exif_offset, order, lines);
}

}  // namespace velmo::exif::bench
