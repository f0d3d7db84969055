// A value or an error, for operations whose failure is an ordinary outcome (reading a package,
// extracting an entry). Small on purpose: the standard library's std::expected needs C++23.
//
// The error is nearly always the one Error type (core/Error.h), so an error passes up through the
// layers as it is, by TRY and TRY_ASSIGN, or with context added by Error::WithContext.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "core/Error.h"

namespace glimmer {

template <typename E>
struct Unexpected {
    E Error;
};

template <typename E>
Unexpected<E> MakeUnexpected(E error) {
    return Unexpected<E>{std::move(error)};
}

// The failure of an operation that returns Expected<T, Error>, with its one-line detail.
inline Unexpected<Error> Fail(std::string detail) {
    return Unexpected<Error>{Error{std::move(detail)}};
}

template <typename T, typename E>
class Expected {
public:
    Expected(T value) : State(std::in_place_index<0>, std::move(value)) {}
    Expected(Unexpected<E> error) : State(std::in_place_index<1>, std::move(error.Error)) {}

    bool HasValue() const { return State.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    T& Value() & { return std::get<0>(State); }
    const T& Value() const& { return std::get<0>(State); }
    T&& Value() && { return std::get<0>(std::move(State)); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }

    const E& Error() const& { return std::get<1>(State); }
    E&& Error() && { return std::get<1>(std::move(State)); }

private:
    std::variant<T, E> State;
};

// The void case: success carries nothing.
struct Ok {};

}  // namespace glimmer

// Early return on failure, for use in a function that returns an Expected with the same error
// type as expr's:
//
//     TRY(WriteTables(out, content));           // on failure, returns WriteTables' error
//     TRY_ASSIGN(auto picture, Decode(path));   // else picture holds the decoded value
//     TRY_ASSIGN(header.Size, SizeOf(entry));   // assigns to something declared before
//
// expr is evaluated once; its error is returned unchanged (moved from a temporary, copied from
// a named Expected). TRY_ASSIGN moves the value into declaration (so move-only values work);
// expr is held by value, so a named Expected is copied, never emptied. TRY_ASSIGN expands to
// several statements: it cannot be the unbraced body of an if or a loop, and two of them cannot
// share a line (their hidden names carry the line number). Where the error path must do more than
// return (clean up, log, add context), write the test by hand.
#define GLIMMER_TRY_CONCAT(a, b) a##b
#define GLIMMER_TRY_NAME(line) GLIMMER_TRY_CONCAT(glimmerTryResult, line)

#define TRY(expr)                                                                    \
    do {                                                                             \
        auto&& glimmerTryResult = (expr);                                            \
        if (!glimmerTryResult) {                                                     \
            return ::glimmer::MakeUnexpected(                                        \
                std::forward<decltype(glimmerTryResult)>(glimmerTryResult).Error()); \
        }                                                                            \
    } while (false)

#define TRY_ASSIGN(declaration, expr)                                                    \
    auto GLIMMER_TRY_NAME(__LINE__) = (expr);                                            \
    if (!GLIMMER_TRY_NAME(__LINE__)) {                                                   \
        return ::glimmer::MakeUnexpected(std::move(GLIMMER_TRY_NAME(__LINE__)).Error()); \
    }                                                                                    \
    declaration = std::move(GLIMMER_TRY_NAME(__LINE__)).Value()
