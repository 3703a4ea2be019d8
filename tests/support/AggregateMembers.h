#pragma once

// How many members an aggregate has, for a test that lists every member of
// a struct: its table checked against this count stops compiling when a
// member is added without a row. Counts members that are not aggregates
// themselves (a nested aggregate's members would count one by one).

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace AggregateMembers {

namespace detail {

// Stands for the initializer of a member of any type.
struct AnyInitializer
{
    template <class T>
    operator T() const;
};

template <class T, class Initializers, class = void>
struct BracesTake : std::false_type
{
};

template <class T, std::size_t... I>
struct BracesTake<T, std::index_sequence<I...>, std::void_t<decltype(T{(void(I), AnyInitializer{})...})>>
    : std::true_type
{
};

// Braces take one initializer per member and no more.
template <class T, std::size_t N = 0>
constexpr std::size_t count()
{
    if constexpr (BracesTake<T, std::make_index_sequence<N + 1>>::value)
        return count<T, N + 1>();
    else
        return N;
}

} // namespace detail

template <class T>
constexpr std::size_t count = [] {
    // A constructor would take the braces in place of the members.
    static_assert(std::is_aggregate_v<T>, "members are counted in an aggregate only");
    return detail::count<T>();
}();

// Whether every row's `name` differs from the others'.
template <class Row, std::size_t N>
constexpr bool namesDistinct(const Row (&rows)[N])
{
    for (std::size_t a = 0; a < N; ++a) {
        for (std::size_t b = a + 1; b < N; ++b) {
            if (std::string_view(rows[a].name) == std::string_view(rows[b].name))
                return false;
        }
    }
    return true;
}

} // namespace AggregateMembers
