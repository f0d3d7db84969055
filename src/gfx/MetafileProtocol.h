// What the two sides of the metafile decoding share (MetafileChild.cpp starts the child and reads
// its answer, MetafileHelper.cpp is the child): the helper flag, and the answer's framing on
// descriptor 3: four 32-bit words (magic, width, height, length of an error text), then either
// the error text or the picture's Format_RGB32 rows, tightly packed.
#pragma once

#include <cstdint>

namespace glimmer {

inline constexpr const char* MetafileHelperFlag = "--glimmer-decode-metafile";
inline constexpr std::uint32_t MetafileAnswerMagic = 0x464D4C47;  // "GLMF"
inline constexpr int MetafileAnswerDescriptor = 3;
inline constexpr std::uint32_t MetafileMaxErrorLength = 4096;

// Whether this program's main called AnswerAsMetafileHelperIfAsked: only then may a child be
// started, since the child runs this program's own main.
bool MetafileHelperEntryInPlace();

}  // namespace glimmer
