/*
 * Lays the user's stored option values over a package's defaults. SaverSettings maps each stored
 * name to a pointer to the header or text member it replaces; ApplyStoredOptions looks each name
 * up and checks its kind, and Apply writes it through the pointer with the conversion the member's
 * type needs.
 */
#include "config/StoredOptions.h"

namespace glimmer {

using H = PackageHeader;

const std::array<OptionField, 14> SaverSettings = {{
    {"Seconds", &H::Seconds},
    {"Stretch", &H::Stretch},
    {"DisplayOrder", &H::DisplayOrder},
    {"DesktopStart", &H::DesktopStart},
    {"Loop", &H::Loop},
    {"Mute", &H::Mute},
    {"ShuffleMelody", &H::ShuffleMelody},
    {"Effect", &TSCVarSizeInfo::Effect},
    {"EffectSpeed", &H::EffectSpeed},
    {"PlayOneRandom", &H::PlayOneRandom},
    {"ExitMouseMove", &H::ExitMouseMove},
    {"ExitMouseButton", &H::ExitMouseButton},
    {"ExitKeyboard", &H::ExitKeyboard},
    {"ExitESC", &H::ExitESC},
}};

namespace {

template <typename Member>
struct MemberTypeOf;
// Takes a pointer-to-member type apart to give the member's own type, e.g. bool for bool
// PackageHeader::*.
template <typename Class, typename Type>
struct MemberTypeOf<Type Class::*> {
    using Result = Type;
};

void Apply(const OptionField& option, const StoredValue& value, PackageHeader& header,
           TSCVarSizeInfo& texts) {
    std::visit(
        [&](auto member) {
            using Target = typename MemberTypeOf<decltype(member)>::Result;
            if constexpr (std::is_same_v<Target, std::string>) {
                texts.*member = std::get<std::string>(value);
            } else if constexpr (std::is_same_v<Target, bool>) {
                // Any nonzero stored number counts as true.
                header.*member = std::get<std::uint32_t>(value) != 0;
            } else {
                header.*member = static_cast<std::int32_t>(std::get<std::uint32_t>(value));
            }
        },
        option.Member);
}

}  // namespace

Expected<Ok, Error> ApplyStoredOptions(const StoredValues& stored, PackageHeader& header,
                                       TSCVarSizeInfo& texts) {
    for (const OptionField& option : SaverSettings) {
        const auto found = stored.find(option.Name);
        // A name the user never stored keeps the package's default.
        if (found == stored.end()) {
            continue;
        }
        const bool isString = std::holds_alternative<std::string>(found->second);
        // Checked before Apply so the string member is written only from a stored string; options
        // applied before a mismatch stay applied.
        if (isString != option.IsString()) {
            return Fail("stored option " + std::string(option.Name) + " has the wrong type");
        }
        Apply(option, found->second, header, texts);
    }
    return Ok{};
}

Expected<Ok, Error> ReadStoredOptions(OptionStore& store, Package& package) {
    TRY_ASSIGN(const auto stored, store.Read(package.ExtraData.Title));
    // No stored values for this title: the defaults stay.
    if (!stored) {
        return Ok{};
    }
    return ApplyStoredOptions(*stored, package.Header, package.ExtraData);
}

}  // namespace glimmer
