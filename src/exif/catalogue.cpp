/*
 * Holds the 54 catalogue entries and derives from them, at compile time, a 65536-slot table from
 * tag number to catalogue position plus one, which the header's inline catalogue_position reads.
 * catalogue_name turns that position back into the entry's name. tag_name and TagRecord::name both
 * build their text through a TagName view. tag_enumeration lists the entries, in catalogue order,
 * as the "enTAG" enumeration.
 */
#include "exif/catalogue.h"

#include "automation/error.h"
#include "exif/tag_record.h"

namespace velmo::exif {

constexpr std::array<CatalogueEntry, catalogue_size> catalogue { {
    { 270, "ImageDescription" },
    { 271, "Make" },
    { 272, "Model" },
    { 274, "Orientation" },
    { 282, "XResolution" },
    { 283, "YResolution" },
    { 296, "ResolutionUnit" },
    { 305, "Software" },
    { 306, "DateTime" },
    { 318, "WhitePoint" },
    { 319, "PrimaryChromaticities" },
    { 529, "YCbCrCoefficients" },
    { 531, "YCbCrPositioning" },
    { 532, "ReferenceBlackWhite" },
    { 33432, "Copyright" },
    { 34665, "ExifOffset" },
    { 33434, "ExposureTime" },
    { 33437, "FNumber" },
    { 34850, "ExposureProgram" },
    { 34855, "ISOSpeedRatings" },
    { 36864, "ExifVersion" },
    { 36867, "DateTimeOriginal" },
    { 36868, "DateTimeDigitized" },
    { 37121, "ComponentsConfiguration" },
    { 37122, "CompressedBitsPerPixel" },
    { 37377, "ShutterSpeedValue" },
    { 37378, "ApertureValue" },
    { 37379, "BrightnessValue" },
    { 37380, "ExposureBiasValue" },
    { 37381, "MaxApertureValue" },
    { 37382, "SubjectDistance" },
    { 37383, "MeteringMode" },
    { 37384, "LightSource" },
    { 37385, "Flash" },
    { 37386, "FocalLength" },
    { 37500, "MakerNote" },
    { 37510, "UserComment" },
    { 37520, "SubsecTime" },
    { 37521, "SubsecTimeOriginal" },
    { 37522, "SubsecTimeDigitized" },
    { 40960, "FlashPixVersion" },
    { 40961, "ColorSpace" },
    { 40962, "ExifImageWidth" },
    { 40963, "ExifImageHeight" },
    { 40964, "RelatedSoundFile" },
    { 40965, "ExifInteroperabilityOffset" },
    { 41486, "FocalPlaneXResolution" },
    { 41487, "FocalPlaneYResolution" },
    { 41488, "FocalPlaneResolutionUnit" },
    { 41493, "ExposureIndex" },
    { 41495, "SensingMethod" },
    { 41728, "FileSource" },
    { 41729, "SceneType" },
    { 41730, "CFAPattern" },
} };

// Filled backwards, so that were a number in the catalogue twice, the first would win.
constexpr std::array<uint8_t, 65536> catalogue_positions = [] {
    std::array<uint8_t, 65536> table {};
    // Storing k + 1 leaves 0 to mean an unknown number, and 54 + 1 still fits in a byte;
    // ExifOffset, at position 15, stores 16.
    for (size_t k = catalogue.size(); k-- > 0;)
        table[static_cast<size_t>(catalogue[k].tag)] = static_cast<uint8_t>(k + 1);
    return table;
}();

std::string_view catalogue_name(int32_t tag)
{
    auto position = catalogue_position(tag);
    // An unknown number gives an empty view, which TagName turns into "Tag #" and the digits.
    return position ? catalogue[*position].name : std::string_view();
}

// For example, 274 gives "Orientation" and 999 gives "Tag #999".
std::string tag_name(int32_t tag) { return std::string(TagName(tag).view()); }

std::string TagRecord::name() const { return std::string(TagName(*this).view()); }

Enumeration tag_enumeration()
{
    Enumeration e { "enTAG", {} };
    e.values.reserve(catalogue.size());
    // One value per entry, in catalogue order rather than ascending; only the name is swapped for
    // 33434, and the number stays the same.
    for (const auto& entry : catalogue)
        e.values.emplace_back(entry.tag == tag::ExposureTime ? std::string_view("Exposuretime") : entry.name, entry.tag);
    return e;
}

}  // namespace velmo::exif
