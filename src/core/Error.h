// The one error type of the code base: a one-line detail for the user, to which each layer it
// passes through may add where it happened ("item 3: the picture is damaged"). Errors cross the
// layers unchanged (see TRY in core/Expected.h), so a caller words its context once instead of
// converting one layer's error type into the next one's.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace glimmer {

struct Error {
    std::string Detail;  // one line, no trailing full stop

    // This error with context put before its detail: "context: detail".
    Error WithContext(std::string_view context) const& {
        return Error{std::string(context) + ": " + Detail};
    }
    Error WithContext(std::string_view context) && {
        Detail.insert(0, std::string(context) + ": ");
        return std::move(*this);
    }
};

}  // namespace glimmer
