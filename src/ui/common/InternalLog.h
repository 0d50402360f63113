// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faults of the program itself that a person can neither meet through normal use nor act
// on (a tree item of a kind the program never makes): they go to Qt's log on standard
// error, under the category "vellu.internal", never into a box.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInternal)
