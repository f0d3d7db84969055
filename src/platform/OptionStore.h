// Where a screen saver's user options are kept between runs.
//
// Each screen saver (named by its package title) has one set of named values, each an integer
// ("dword") or a string ("sz"). The options logic reads them at start and writes all of them when
// a configuration run ends; both calls happen on the GUI thread. A store never returns a value
// of a type it was not written with: a damaged store is a read error.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/Expected.h"

namespace glimmer {

using StoredValue = std::variant<std::uint32_t, std::string>;  // dword or sz
using StoredValues = std::map<std::string, StoredValue, std::less<>>;
using StoredValueList = std::vector<std::pair<std::string, StoredValue>>;  // in writing order

class OptionStore {
public:
    virtual ~OptionStore() = default;

    // The values stored for title, or nothing when none were ever stored.
    virtual Expected<std::optional<StoredValues>, Error> Read(std::string_view title) = 0;

    // Replaces everything stored for title with values, all at once: after a failure the
    // previous values are still there, whole.
    virtual Expected<Ok, Error> Write(std::string_view title, const StoredValueList& values) = 0;
};

}  // namespace glimmer
