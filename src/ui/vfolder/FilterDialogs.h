// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four filter dialogs: Find filter (140), Number filter (141), Timestamp filter
// (142) and Sort filter (143). Each edits its stage's values in place and returns true
// for OK. The number and the days are refused unless positive ("Please set positive
// number"); text after the leading digits is ignored ("12abc" is 12).
#include <cstdint>
#include <string_view>

#include "vfolder/FilterValues.h"

class QWidget;
class VFStream;

inline constexpr int kFindFilterDialogId = 140;
inline constexpr int kNumberFilterDialogId = 141;
inline constexpr int kTimestampFilterDialogId = 142;
inline constexpr int kSortFilterDialogId = 143;

[[nodiscard]] bool ShowFindFilterDialog(QWidget* owner, FindFilterValues& values);
[[nodiscard]] bool ShowNumberFilterDialog(QWidget* owner, int32_t& number);
[[nodiscard]] bool ShowTimestampFilterDialog(QWidget* owner, TimestampFilterValues& values);
[[nodiscard]] bool ShowSortFilterDialog(QWidget* owner, int32_t& function);

// The number a text starts with, as the platform's wide-text-to-long reads it: leading
// blanks, an optional sign, then digits up to the first other character; 0 when there
// are none. Values beyond 32 bits are clamped.
[[nodiscard]] int32_t ParseLeadingNumber(std::u16string_view text);

// Lets the person edit a filter of the list in its dialog and gives the stage the values.
// True when the stage changed; false on Cancel and for stages without a dialog. A find
// pattern that does not compile is refused with "Generate pattern failed" (110) after
// the engine's own notices, and the filter stays as it was.
[[nodiscard]] bool EditFilterStage(QWidget* owner, VFStream& stage);
