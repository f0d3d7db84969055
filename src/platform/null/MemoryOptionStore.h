// An option store that keeps everything in memory, for tests of the options logic.
#pragma once

#include <map>
#include <string>

#include "platform/OptionStore.h"

namespace glimmer {

class MemoryOptionStore : public OptionStore {
public:
    Expected<std::optional<StoredValues>, Error> Read(std::string_view title) override {
        const auto found = Stored.find(std::string(title));
        if (found == Stored.end()) {
            return std::optional<StoredValues>();
        }
        StoredValues values;
        for (const auto& [name, value] : found->second) {
            values.insert_or_assign(name, value);
        }
        return std::optional<StoredValues>(std::move(values));
    }

    Expected<Ok, Error> Write(std::string_view title, const StoredValueList& values) override {
        Stored[std::string(title)] = values;
        ++Writes;
        return Ok{};
    }

    std::map<std::string, StoredValueList> Stored;  // title -> values in writing order
    int Writes = 0;
};

}  // namespace glimmer
