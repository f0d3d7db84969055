// A value or an error, for operations whose failure is an ordinary outcome (reading a package,
// extracting an entry). Small on purpose: the standard library's std::expected needs C++23.
#pragma once

#include <utility>
#include <variant>

namespace glimmer {

template <typename E>
struct Unexpected {
    E Error;
};

template <typename E>
Unexpected<E> MakeUnexpected(E error) {
    return Unexpected<E>{std::move(error)};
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

    const E& Error() const { return std::get<1>(State); }

private:
    std::variant<T, E> State;
};

// The void case: success carries nothing.
struct Ok {};

}  // namespace glimmer
