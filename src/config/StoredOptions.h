// The fourteen user options of a screen saver: the package header holds the author's defaults,
// and the values the user stored (named after the options) replace them in place when a run
// starts. Every other part of the program reads the options from the header and the Effect text.
#pragma once

#include <array>
#include <string_view>
#include <variant>

#include "core/Expected.h"
#include "package/PackageReader.h"
#include "platform/OptionStore.h"

namespace glimmer {

// One option: its stored name and where its live value is kept.
struct OptionField {
    std::string_view Name;
    std::variant<std::int32_t PackageHeader::*, bool PackageHeader::*,
                 std::string TSCVarSizeInfo::*>
        Member;

    bool IsString() const { return std::holds_alternative<std::string TSCVarSizeInfo::*>(Member); }
};

// The options in the order they are read and written.
extern const std::array<OptionField, 14> SaverSettings;

// Lays stored values over the package's defaults. A value of the wrong kind is a read error.
Expected<Ok, Error> ApplyStoredOptions(const StoredValues& stored, PackageHeader& header,
                                       TSCVarSizeInfo& texts);

// Reads title's stored values from store and applies them; no stored values keep the defaults.
Expected<Ok, Error> ReadStoredOptions(OptionStore& store, Package& package);

}  // namespace glimmer
