/*
 * Lists, for the header and for each record kind, its numeric and text fields. Each entry gives
 * the field's name, its byte offset inside the encoded record, the member it maps to and who
 * supplies it, and some also give an allowed range. FieldOwner::Packer marks values the writer
 * computes, such as counts, sizes and Start, while Author marks options the package author
 * chooses. The exported functions return read-only spans over these static tables, so callers can
 * walk the fields generically instead of naming each member.
 */
#include "package/RecordFields.h"

#include <array>

namespace glimmer {

namespace {

using H = PackageHeader;
// These short aliases keep each table row on one line.
constexpr auto Packer = FieldOwner::Packer;
constexpr auto Author = FieldOwner::Author;

// The ranges are those of the options panel and of the item display: a Stretch of 0 to 5, a
// caption position of 0 to 6, a gradient kind of 0 (plain) to 8, and so on. The panel and the
// display give other values a meaning of their own at most by accident.
const std::array<NumberField<H>, 38> HeaderNumbers = {{
    {"PackageSize", 0, &H::PackageSize, Packer},
    {"ItemCount", 8, &H::ItemCount, Packer},
    {"SoundCount", 12, &H::SoundCount, Packer},
    {"MaskCount", 16, &H::MaskCount, Packer},
    {"Seconds", 20, &H::Seconds, Author, 1, MaxDisplaySeconds},
    {"DisplayOrder", 24, &H::DisplayOrder, Author, 0, 2},
    {"ItemTableSize", 28, &H::ItemTableSize, Packer},
    {"BackgroundPackedSize", 32, &H::BackgroundPackedSize, Packer},
    {"BackgroundSize", 36, &H::BackgroundSize, Packer},
    {"MaskTableSize", 40, &H::MaskTableSize, Packer},
    {"PreviewSize", 44, &H::PreviewSize, Packer},
    {"SoundSectionSize", 48, &H::SoundSectionSize, Packer},
    {"BannerSize", 56, &H::BannerSize, Packer},
    {"EntryDataSize", 60, &H::EntryDataSize, Packer},
    {"BackColor1", 64, &H::BackColor1, Author},
    {"BackColor2", 68, &H::BackColor2, Author},
    {"GradientKind", 72, &H::GradientKind, Author, 0, 8},
    {"BackPictureMode", 76, &H::BackPictureMode, Author, 0, 2},
    {"RandomColors", 80, &H::RandomColors, Author},
    {"RandomGradient", 81, &H::RandomGradient, Author},
    {"RenewBackground", 82, &H::RenewBackground, Author},
    {"Stretch", 84, &H::Stretch, Author, 0, 5},
    {"Loop", 88, &H::Loop, Author},
    {"Mute", 89, &H::Mute, Author},
    {"ShuffleMelody", 90, &H::ShuffleMelody, Author},
    {"DesktopStart", 91, &H::DesktopStart, Author},
    {"IntroFirstItem", 92, &H::IntroFirstItem, Author},
    {"PlayOneRandom", 93, &H::PlayOneRandom, Author},
    {"ExitMouseMove", 94, &H::ExitMouseMove, Author},
    {"ExitMouseButton", 95, &H::ExitMouseButton, Author},
    {"ExitKeyboard", 96, &H::ExitKeyboard, Author},
    {"ExitESC", 97, &H::ExitESC, Author},
    {"HideGeneralTab", 98, &H::HideGeneralTab, Author},
    {"HidePositionTab", 99, &H::HidePositionTab, Author},
    {"HideEffectsTab", 100, &H::HideEffectsTab, Author},
    {"HideSoundTab", 101, &H::HideSoundTab, Author},
    {"HideBehaviorTab", 102, &H::HideBehaviorTab, Author},
    {"EffectSpeed", 104, &H::EffectSpeed, Author, 1, 10},
}};

// In the header table, offsets 80 to 82 and 88 to 102 step by one byte, so those flags occupy a
// byte each, while the other numbers step by four. BackgroundExt follows at 108, after EffectSpeed
// at 104.
const std::array<TextField<H>, 1> HeaderTexts = {{
    {"BackgroundExt", 108, TextKind::Extension, &H::BackgroundExt},
}};

using I = ItemRecord;
// Each array size must equal its row count: std::array accepts fewer initializers and
// value-initializes the rest, so a dropped row would leave a blank field instead of failing to
// compile. MaskIndex has only a lower bound of -1. ItemStretch and ItemSeconds each allow one
// value below the header's Stretch and Seconds ranges.
const std::array<NumberField<I>, 16> ItemNumbers = {{
    {"Start", 0, &I::Start, Packer},
    {"Size", 4, &I::Size, Packer},
    {"PackedSize", 8, &I::PackedSize, Packer},
    {"CaptionPosition", 20, &I::CaptionPosition, Author, 0, 6},
    {"CaptionColor", 24, &I::CaptionColor, Author},
    {"CaptionMargin", 28, &I::CaptionMargin, Author, 0, 10000},
    {"CaptionBoxColor", 32, &I::CaptionBoxColor, Author},
    {"CaptionStyle", 288, &I::CaptionStyle, Author, 0, 15},
    {"CaptionSize", 292, &I::CaptionSize, Author, 1, 1000},
    {"CaptionTransparent", 548, &I::CaptionTransparent, Author, 0, 1},
    {"CaptionSmooth", 552, &I::CaptionSmooth, Author, 0, 1},
    {"CaptionShadow", 556, &I::CaptionShadow, Author, 0, 1},
    {"ItemSeconds", 560, &I::ItemSeconds, Author, 0, MaxDisplaySeconds},
    {"ItemStretch", 564, &I::ItemStretch, Author, -1, 5},
    {"MaskIndex", 568, &I::MaskIndex, Author, -1},
    {"ItemEffect", 572, &I::ItemEffect, Author, 0, 2},
}};

// CheckContent limits Caption and CaptionFont to ShortStringCapacity and Ext to ExtLength before
// they reach these slots.
const std::array<TextField<I>, 3> ItemTexts = {{
    {"Ext", 12, TextKind::Extension, &I::Ext},
    {"CaptionFont", 36, TextKind::ShortString, &I::CaptionFont},
    {"Caption", 296, TextKind::ShortString, &I::Caption},
}};

using M = MaskRecord;
// Masks have no text fields, so this file offers no mask text accessor.
const std::array<NumberField<M>, 4> MaskNumbers = {{
    {"Start", 0, &M::Start, Packer},
    {"Size", 4, &M::Size, Packer},
    {"PackedSize", 8, &M::PackedSize, Packer},
    {"MaskFormat", 12, &M::MaskFormat, Author, 0, 2},
}};

using S = SoundRecord;
// Sound records hold only the placement fields that PrepareSounds fills. Their Start counts from
// the sound section, not from the package start.
const std::array<NumberField<S>, 3> SoundNumbers = {{
    {"Start", 0, &S::Start, Packer},
    {"Size", 4, &S::Size, Packer},
    {"PackedSize", 8, &S::PackedSize, Packer},
}};

// Ext sits at offset 12, after the three four-byte numbers, just as it does in the item record.
const std::array<TextField<S>, 1> SoundTexts = {{
    {"Ext", 12, TextKind::Extension, &S::Ext},
}};

}  // namespace

// Each accessor turns its array into a span. The arrays have static storage, so the spans stay
// valid for the whole run of the program.
std::span<const NumberField<PackageHeader>> HeaderNumberFields() {
    return HeaderNumbers;
}
std::span<const NumberField<ItemRecord>> ItemNumberFields() {
    return ItemNumbers;
}
std::span<const NumberField<MaskRecord>> MaskNumberFields() {
    return MaskNumbers;
}
std::span<const NumberField<SoundRecord>> SoundNumberFields() {
    return SoundNumbers;
}
std::span<const TextField<PackageHeader>> HeaderTextFields() {
    return HeaderTexts;
}
std::span<const TextField<ItemRecord>> ItemTextFields() {
    return ItemTexts;
}
std::span<const TextField<SoundRecord>> SoundTextFields() {
    return SoundTexts;
}

}  // namespace glimmer
