// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readable table rows: VELLU_PRINTABLE_ROW(Row) after a row struct makes a failing
// TEST_P print the row's fields ("{ u"a\\b", 3, true }") instead of its bytes.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>

namespace row_printing {

// Prints an aggregate without being told its fields. PrintRow asks FieldCount how many there are,
// unpacks the row with a structured binding of that many names and passes these to PrintFields,
// which formats them through Shown. Counting happens at compile time by trying brace
// initialisation with more and more AnyField values, objects that claim to convert to whatever
// type a field has.
struct AnyField
{
    // Declared without a body: it is used only in unevaluated checks, so nothing calls it.
    template <typename T> operator T() const;
};

template <typename T, typename... Fields>
concept BracedFrom = requires
{
    T { std::declval<Fields>()... };
};

// The number of fields of an aggregate (counted by brace initialisation).
template <typename T, typename... Fields> constexpr size_t FieldCount()
{
    // Adds one AnyField until T refuses it: a row of three ints accepts one, two and three
    // initialisers but not four, so the result is 3.
    if constexpr (BracedFrom<T, Fields..., AnyField>)
        return FieldCount<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

// Qt strings (UI rows) print as their text, not as a list of characters.
template <typename Field> std::string Shown(const Field& field)
{
    // The check depends on Field, so no Qt header is needed here.
    if constexpr (requires { field.toStdString(); })
        return ::testing::PrintToString(field.toStdString());
    else
        return ::testing::PrintToString(field);
}

template <typename... Fields> void PrintFields(std::ostream* out, const Fields&... fields)
{
    // The comma fold runs from left to right and changes the separator after the first field, so 1
    // and 2 print as { 1, 2 }.
    const char* separator = "{ ";
    ((*out << separator << Shown(fields), separator = ", "), ...);
    *out << " }";
}

template <typename T> void PrintRow(const T& row, std::ostream* out)
{
    constexpr size_t n = FieldCount<T>();
    // A structured binding needs its exact number of names in the source, hence one branch per
    // count. Going beyond 12 takes a new branch as well as a higher limit here.
    static_assert(n >= 1 && n <= 12, "give this row its own PrintTo");
    if constexpr (n == 1) {
        const auto& [a] = row;
        PrintFields(out, a);
    } else if constexpr (n == 2) {
        const auto& [a, b] = row;
        PrintFields(out, a, b);
    } else if constexpr (n == 3) {
        const auto& [a, b, c] = row;
        PrintFields(out, a, b, c);
    } else if constexpr (n == 4) {
        const auto& [a, b, c, d] = row;
        PrintFields(out, a, b, c, d);
    } else if constexpr (n == 5) {
        const auto& [a, b, c, d, e] = row;
        PrintFields(out, a, b, c, d, e);
    } else if constexpr (n == 6) {
        const auto& [a, b, c, d, e, f] = row;
        PrintFields(out, a, b, c, d, e, f);
    } else if constexpr (n == 7) {
        const auto& [a, b, c, d, e, f, g] = row;
        PrintFields(out, a, b, c, d, e, f, g);
    } else if constexpr (n == 8) {
        const auto& [a, b, c, d, e, f, g, h] = row;
        PrintFields(out, a, b, c, d, e, f, g, h);
    } else if constexpr (n == 9) {
        const auto& [a, b, c, d, e, f, g, h, i] = row;
        PrintFields(out, a, b, c, d, e, f, g, h, i);
    } else if constexpr (n == 10) {
        const auto& [a, b, c, d, e, f, g, h, i, j] = row;
        PrintFields(out, a, b, c, d, e, f, g, h, i, j);
    } else if constexpr (n == 11) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k] = row;
        PrintFields(out, a, b, c, d, e, f, g, h, i, j, k);
    } else if constexpr (n == 12) {
        const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = row;
        PrintFields(out, a, b, c, d, e, f, g, h, i, j, k, l);
    }
}

} // namespace row_printing

// GoogleTest finds PrintTo by argument-dependent lookup, so use the macro in the namespace of the
// row type.
#define VELLU_PRINTABLE_ROW(Row)                                                                   \
    [[maybe_unused]] inline void PrintTo(const Row& row, std::ostream* out)                        \
    {                                                                                              \
        ::row_printing::PrintRow(row, out);                                                        \
    }
