// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A failing check on Qt strings prints their text ("u8"C059"") instead of their bytes
// ("2-byte object <43-00>"); lists and rows of them print element by element. Part of
// every UI test's precompiled header, so every expectation finds it.
#include <QString>

#include <ostream>

#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << ::testing::PrintToString(text.toStdString());
}

inline void PrintTo(QChar c, std::ostream* out)
{
    PrintTo(QString(c), out);
}
