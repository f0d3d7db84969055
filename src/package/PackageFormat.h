// The content package appended to the runtime's file: fixed-size records and their byte layout.
//
// A package lies at the end of a file, sections without gaps, in this order: entry data (item and
// mask files), preview picture, banner, item table, mask table, background picture (zlib),
// sound section (sound records, then sound files), the text field block (16 strings), the
// 164-byte header and the 10-byte mark. Every integer is little-endian; flags are bytes.
// The structs here hold decoded values; Decode* and Encode* convert to and from the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glimmer {

inline constexpr std::string_view PackageMark = "Glimmerbox";
inline constexpr int HeaderSize = 164;
inline constexpr int TrailerSize = HeaderSize + 10;
inline constexpr int ItemRecordSize = 576;
inline constexpr int MaskRecordSize = 16;
inline constexpr int SoundRecordSize = 576;
inline constexpr int ExtLength = 5;
inline constexpr int ShortStringCapacity = 251;
inline constexpr int TextFieldCount = 16;

// A colour reference: red in bits 0-7, green 8-15, blue 16-23.
using ColorRef = std::uint32_t;

struct PackageHeader {
    std::int32_t PackageSize = 0;
    std::int32_t ItemCount = 0;
    std::int32_t SoundCount = 0;
    std::int32_t MaskCount = 0;
    std::int32_t Seconds = 0;
    std::int32_t DisplayOrder = 0;
    std::int32_t ItemTableSize = 0;
    std::int32_t BackgroundPackedSize = 0;
    std::int32_t BackgroundSize = 0;
    std::int32_t MaskTableSize = 0;
    std::int32_t PreviewSize = 0;
    std::int32_t SoundSectionSize = 0;
    std::int32_t BannerSize = 0;
    std::int32_t EntryDataSize = 0;
    ColorRef BackColor1 = 0;
    ColorRef BackColor2 = 0;
    std::int32_t GradientKind = 0;
    std::int32_t BackPictureMode = 0;
    bool RandomColors = false;
    bool RandomGradient = false;
    bool RenewBackground = false;
    std::int32_t Stretch = 0;
    bool Loop = false;
    bool Mute = false;
    bool ShuffleMelody = false;
    bool DesktopStart = false;
    bool IntroFirstItem = false;
    bool PlayOneRandom = false;
    bool ExitMouseMove = false;
    bool ExitMouseButton = false;
    bool ExitKeyboard = false;
    bool ExitESC = false;
    bool HideGeneralTab = false;
    bool HidePositionTab = false;
    bool HideEffectsTab = false;
    bool HideSoundTab = false;
    bool HideBehaviorTab = false;
    std::int32_t EffectSpeed = 0;
    std::string BackgroundExt;  // with its dot, at most 5 characters
};

// The 16 text fields, as stored: single-byte Windows-1252 text (see Windows1252.h).
struct TSCVarSizeInfo {
    std::string Title;
    std::string AboutText;
    std::string Website;
    std::array<std::string, 7> Unnamed;  // fields 4 to 10, read and not used
    std::string F1link;
    std::string Exitlink;
    std::string Bannerlink;
    std::string License;
    std::string Readme;
    std::string Effect;  // one character per selected effect, its code the effect number

    // The fields in stored order, for readers and writers that walk them.
    std::array<std::string*, TextFieldCount> Fields();
    std::array<const std::string*, TextFieldCount> Fields() const;
};

// The names of the 16 text fields in stored order ("Text4" to "Text10" for the unnamed ones).
extern const std::array<std::string_view, TextFieldCount> TextFieldNames;

struct ItemRecord {
    std::int32_t Start = 0;  // from the package start
    std::int32_t Size = 0;
    std::int32_t PackedSize = 0;  // 0 or less: stored plain
    std::string Ext;
    std::int32_t CaptionPosition = 0;
    ColorRef CaptionColor = 0;
    std::int32_t CaptionMargin = 0;
    ColorRef CaptionBoxColor = 0;
    std::string CaptionFont;  // at most 251 bytes
    std::int32_t CaptionStyle = 0;
    std::int32_t CaptionSize = 0;
    std::string Caption;  // at most 251 bytes
    std::int32_t CaptionTransparent = 0;
    std::int32_t CaptionSmooth = 0;
    std::int32_t CaptionShadow = 0;
    std::int32_t ItemSeconds = 0;
    std::int32_t ItemStretch = -1;
    std::int32_t MaskIndex = -1;
    std::int32_t ItemEffect = 0;
};

struct MaskRecord {
    std::int32_t Start = 0;  // from the package start
    std::int32_t Size = 0;
    std::int32_t PackedSize = 0;
    std::uint8_t MaskFormat = 0;  // 0 BMP, 1 PNG, other GIF
};

struct SoundRecord {
    std::int32_t Start = 0;  // from the start of the sound section
    std::int32_t Size = 0;
    std::int32_t PackedSize = 0;
    std::string Ext;
};

using HeaderBytes = std::array<std::uint8_t, HeaderSize>;
using ItemBytes = std::array<std::uint8_t, ItemRecordSize>;
using MaskBytes = std::array<std::uint8_t, MaskRecordSize>;
using SoundBytes = std::array<std::uint8_t, SoundRecordSize>;

PackageHeader DecodeHeader(std::span<const std::uint8_t, HeaderSize> bytes);
ItemRecord DecodeItem(std::span<const std::uint8_t, ItemRecordSize> bytes);
MaskRecord DecodeMask(std::span<const std::uint8_t, MaskRecordSize> bytes);
SoundRecord DecodeSound(std::span<const std::uint8_t, SoundRecordSize> bytes);

// Encoders cut text fields that are too long; callers that must reject them check first.
HeaderBytes EncodeHeader(const PackageHeader& header);
ItemBytes EncodeItem(const ItemRecord& item);
MaskBytes EncodeMask(const MaskRecord& mask);
SoundBytes EncodeSound(const SoundRecord& sound);

// The extension of a file name as a record stores it: from the last dot, or empty.
std::string ExtensionOf(std::string_view fileName);

}  // namespace glimmer
