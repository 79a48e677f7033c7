#include "exif/decoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "automation/checked.h"
#include "exif/catalogue.h"
#include "exif/number_text.h"

namespace velmo::exif {

namespace {

enum class Sign { Unsigned, Signed };

struct RationalText {
    double numerator = 0;
    double denominator = 0;
    std::optional<double> quotient;  // only when the denominator is not 0

    // numerator "/" denominator
    void append_to(std::string& out) const
    {
        append_decimal_text(out, numerator);
        out += '/';
        append_decimal_text(out, denominator);
    }
};

RationalText read_rational(ByteView raw, size_t pos, ByteOrder order, Sign sign)
{
    const auto numerator_bits = static_cast<uint32_t>(raw.read_unsigned(pos, 4, order));
    const auto denominator_bits = static_cast<uint32_t>(raw.read_unsigned(pos + 4, 4, order));
    auto number = [sign](uint32_t bits) { return sign == Sign::Signed ? static_cast<double>(static_cast<int32_t>(bits)) : static_cast<double>(bits); };
    RationalText result { number(numerator_bits), number(denominator_bits), std::nullopt };
    if (result.denominator != 0)
        result.quotient = result.numerator / result.denominator;
    return result;
}

// How a special rational tag shows its number.
struct RationalFormula {
    enum Kind { Plain, Reciprocal, PowerOfRoot2, PowerOf2 } kind;
    int decimals;
};

std::optional<RationalFormula> formula_for(int32_t format, int32_t id)
{
    if (format == Rational) {
        switch (id) {
        case tag::XResolution:
        case tag::YResolution:
        case tag::FNumber:
        case tag::SubjectDistance:
        case tag::FocalLength:
        case tag::FocalPlaneXResolution:
        case tag::FocalPlaneYResolution:
            return RationalFormula { RationalFormula::Plain, 1 };
        case tag::ExposureTime:
            return RationalFormula { RationalFormula::Reciprocal, 0 };
        case tag::ApertureValue:
        case tag::MaxApertureValue:
            return RationalFormula { RationalFormula::PowerOfRoot2, 1 };
        default:
            return std::nullopt;
        }
    }
    if (format == SRational) {
        switch (id) {
        case tag::ShutterSpeedValue:
            return RationalFormula { RationalFormula::PowerOf2, 0 };
        case tag::ExposureBiasValue:
            return RationalFormula { RationalFormula::Plain, 1 };
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

double apply(RationalFormula::Kind kind, double value)
{
    switch (kind) {
    case RationalFormula::Plain: return value;
    case RationalFormula::Reciprocal: return value == 0 ? HUGE_VAL : 1 / value;
    case RationalFormula::PowerOfRoot2: return std::pow(std::sqrt(2.0), value);
    case RationalFormula::PowerOf2: return std::pow(2.0, value);
    }
    return value;
}

// How an entry shows its value, decided once from its field type, tag number and length.
enum class Display : uint8_t {
    Nothing,       // field type 0: ""
    Bytes,         // ASCII, and UNDEFINED without a display of its own: the raw bytes as they are
    Unsigned,      // BYTE, SHORT, LONG, FLOAT, DOUBLE: the first component
    Signed,        // SBYTE, SSHORT, SLONG: the first component
    Rational,      // one rational, or any number of them with a formula: the first one
    RationalList,  // two or more rationals without a formula: every one
    Version,       // ExifVersion, FlashPixVersion: "major.minor"
    Components,    // ComponentsConfiguration: a channel name per byte
    MakerNote,     // its printable ASCII bytes
    ByteNumber,    // FileSource, SceneType: the first byte's number
};

struct Decoding {
    Display display = Display::Nothing;
    std::optional<RationalFormula> formula;  // only for Display::Rational
};

Decoding decoding_for(const TagRecord& record)
{
    switch (record.format) {
    case 0:
        return { Display::Nothing };
    case Ascii:
        return { Display::Bytes };
    case SByte:
    case SShort:
    case SLong:
        return { Display::Signed };
    case Rational:
    case SRational: {
        auto formula = formula_for(record.format, record.id);
        return { !formula && record.length >= 2 ? Display::RationalList : Display::Rational, formula };
    }
    case Undefined:
        switch (record.id) {
        case tag::ExifVersion:
        case tag::FlashPixVersion: return { Display::Version };
        case tag::ComponentsConfiguration: return { Display::Components };
        case tag::MakerNote: return { Display::MakerNote };
        case tag::FileSource:
        case tag::SceneType: return { Display::ByteNumber };
        default: return { Display::Bytes };
        }
    default:
        return { Display::Unsigned };
    }
}

// The list's counter is 16-bit: a longer list overflows.
Integer list_count(const TagRecord& record) { return Integer(int64_t(record.length)); }

// A rational list: every component, with three decimals, joined by "/".
void append_rational_list(const TagRecord& record, ByteView raw, ByteOrder order, std::string& out)
{
    Sign sign = record.format == SRational ? Sign::Signed : Sign::Unsigned;
    Integer count = list_count(record);
    for (int j = 0; j < count.value(); ++j) {
        RationalText piece = read_rational(raw, static_cast<size_t>(j) * 8, order, sign);
        if (j > 0)
            out += '/';
        // A piece with denominator 0 has no quotient; it shows its own fraction instead.
        if (piece.quotient)
            append_fixed_text(out, *piece.quotient, 3);
        else
            piece.append_to(out);
    }
}

// A single rational's display text, appended to `out`, and its new number.
void decode_rational(TagRecord& record, std::optional<RationalFormula> formula, ByteView raw, ByteOrder order, std::string& out)
{
    RationalText rational = read_rational(raw, 0, order, record.format == SRational ? Sign::Signed : Sign::Unsigned);
    double value = rational.quotient.value_or(*record.data);
    record.data = value;
    double shown = formula ? apply(formula->kind, value) : 0;
    // One value the formula cannot take (1/0, a power beyond double range) costs only its own text.
    if (formula && std::isfinite(shown))
        append_fixed_text(out, shown, formula->decimals);
    else
        rational.append_to(out);
}

// How many leading raw bytes the display text reads as numbers: none for texts (which are cut
// where the window ends), a rational list's every piece, otherwise the first component.
int64_t bytes_read_as_numbers(const TagRecord& record, Display display, Long size)
{
    switch (display) {
    case Display::Nothing:
    case Display::Bytes:
    case Display::Version:
    case Display::MakerNote:
        return 0;
    case Display::Components:
        return 4;
    case Display::ByteNumber:
        return 1;
    case Display::RationalList:
        return size.value();
    default:
        return format_size(record.format);
    }
}

// Appends the display text of an UNDEFINED value with a display of its own to `out`.
void append_undefined(Display display, ByteView raw, ByteOrder order, std::string& out)
{
    switch (display) {
    case Display::Version: {
        std::string_view chars = raw.chars();
        std::string_view major = chars.substr(0, 2);
        std::string_view minor = chars.substr(chars.size() < 2 ? 0 : chars.size() - 2);
        append_decimal_text(out, leading_number(major));
        out += '.';
        out += minor;
        return;
    }
    case Display::Components: {
        static constexpr std::string_view component_names[] = { "", "Y", "Cb", "Cr", "R", "G", "B" };
        for (size_t i = 0; i < 4; ++i) {
            uint64_t code = raw.read_unsigned(i, 1, order);
            if (code >= std::size(component_names))
                raise(err::SubscriptOutOfRange);
            out += component_names[code];
        }
        return;
    }
    case Display::MakerNote:
        out.reserve(out.size() + raw.size());
        for (char c : raw.chars()) {
            auto code = static_cast<unsigned char>(c);
            if (code >= 32 && code <= 127)
                out.push_back(c);
        }
        return;
    case Display::ByteNumber:
        append_decimal_text(out, static_cast<double>(raw.read_unsigned(0, 1, order)));
        return;
    default:
        return;
    }
}

// Appends the display text of any value but raw bytes to `out`, which the caller has emptied.
void append_display_text(TagRecord& record, const Decoding& decoding, ByteView raw, ByteOrder order, std::string& out)
{
    switch (decoding.display) {
    case Display::Nothing:
    case Display::Bytes:  // copied by the caller, on the commonest path, without this dispatch
        return;
    case Display::Rational:
        decode_rational(record, decoding.formula, raw, order, out);
        return;
    case Display::RationalList:
        append_rational_list(record, raw, order, out);
        return;
    case Display::Signed:
        append_decimal_text(out, static_cast<double>(raw.read_signed(0, static_cast<size_t>(format_size(record.format)), order)));
        return;
    case Display::Unsigned: {
        // The first component's bytes as an unsigned number, in decimal digits however large (an
        // 8-byte DOUBLE's bits too).
        uint64_t value = raw.read_unsigned(0, static_cast<size_t>(format_size(record.format)), order);
        // Below 2^53 the number is exactly its digits; above, the whole number the double nearest it is.
        if (value < (uint64_t(1) << 53)) {
            char digits[24];
            out.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
        } else {
            append_fixed_text(out, static_cast<double>(value), 0);
        }
        return;
    }
    case Display::Version:
    case Display::Components:
    case Display::MakerNote:
    case Display::ByteNumber:
        append_undefined(decoding.display, raw, order, out);
        return;
    }
}

// The exif.ini step: a key equal to the text maps it to another; "Format" wraps it ("@X").
void apply_profile(TagRecord& record, const Profile::Section& section)
{
    std::string_view mapped = Profile::value(section, record.string_data);
    std::string_view layout = section.format;
    if (!mapped.empty())
        record.string_data.assign(mapped);
    if (layout.empty())
        return;
    // One "@X", the usual layout: wrapped in place, in the text's own storage.
    const size_t first = layout.find("@X");
    if (first != std::string_view::npos && layout.find("@X", first + 2) == std::string_view::npos) {
        // "@X" alone, as a section that only maps values may say, leaves the text as it is.
        if (first > 0)
            record.string_data.insert(0, layout.substr(0, first));
        if (first + 2 < layout.size())
            record.string_data.append(layout.substr(first + 2));
        return;
    }
    std::string text;
    size_t from = 0;
    for (size_t at; (at = layout.find("@X", from)) != std::string_view::npos; from = at + 2) {
        text.append(layout, from, at - from);
        text += record.string_data;
    }
    text.append(layout, from);
    record.string_data = std::move(text);
}

struct ByteKinds {
    bool nul = false;   // a 0 byte
    bool high = false;  // a byte above 0x7F
};

// Eight bytes at a time: the texts of every file read pass through here.
ByteKinds byte_kinds(std::string_view text)
{
    constexpr uint64_t ones = 0x0101010101010101;
    constexpr uint64_t tops = 0x8080808080808080;
    uint64_t zero_bits = 0;  // a word's (w - ones) & ~w has a top bit set exactly when w has a 0 byte
    uint64_t any_bits = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        zero_bits |= (word - ones) & ~word;
        any_bits |= word;
    }
    if (i < text.size() && text.size() >= 8) {
        // The tail as the last whole word, which looks at some bytes twice: that changes neither answer.
        uint64_t word;
        std::memcpy(&word, text.data() + text.size() - 8, 8);
        zero_bits |= (word - ones) & ~word;
        any_bits |= word;
    } else {
        for (; i < text.size(); ++i) {
            auto byte = static_cast<unsigned char>(text[i]);
            zero_bits |= byte == 0 ? 0x80 : 0;
            any_bits |= byte;
        }
    }
    return { (zero_bits & tops) != 0, (any_bits & tops) != 0 };
}

}  // namespace

void decode_tag_value(TagRecord& record, const EntryPlace& place, const Profile::Section* section)
{
    Long size = Long(format_size(record.format)) * Long(record.length);
    ByteView raw = size.value() > 4
        ? place.window.clipped(static_cast<uint64_t>(place.tiff) + static_cast<uint64_t>(record.data.value_or(0)), static_cast<uint64_t>(size.value()))
        : place.window.clipped(place.entry + 8, 4);
    const Decoding decoding = decoding_for(record);

    std::string& text = record.string_data;
    // In the record's own storage, which a reader reuses; cleared and appended rather than
    // assigned, which takes the general replace.
    text.clear();
    auto available = static_cast<int64_t>(raw.size());
    if (available < size.value() && available < bytes_read_as_numbers(record, decoding.display, size)) {
        // A number to be read past the window costs only its own text, as a text there is cut;
        // Data keeps the value field. An overlong list is still a fault of the entry. A value
        // whose read numbers all lie in the window shows them, however far the rest runs.
        if (decoding.display == Display::RationalList)
            list_count(record);
    } else if (decoding.display == Display::Bytes) {
        text.append(raw.chars());
    } else {
        // A fault leaves no part of a text behind.
        try {
            append_display_text(record, decoding, raw, place.order, text);
        } catch (...) {
            text.clear();
            throw;
        }
    }
    // NULs go; the other bytes are Latin-1 characters, written as UTF-8. Only texts holding the
    // file's bytes can have either: numbers are written in plain digits.
    if (decoding.display == Display::Bytes || decoding.display == Display::Version) {
        // Most texts end in their NUL: it goes without a pass over the text.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        ByteKinds kinds = byte_kinds(text);
        if (kinds.nul)
            std::erase(text, '\0');
        if (kinds.high)
            text = latin1_to_utf8(text);
    }
    if (section)
        apply_profile(record, *section);
}

}  // namespace velmo::exif
