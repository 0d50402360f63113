// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options sheet "Property": the seven pages that edit the settings, in tab order
// Memo, Toppage, Security, Font, Date, Memo view, External Apps.
#include <string_view>

class Property;
class QWidget;
class Repository;

// Builds the seven pages and runs the sheet; after OK the settings are saved
// ("Save data failed." when that fails). 1 after OK, 2 otherwise. `currentNoteUri` is
// what "Use selected" offers ("" for none); the password button works on `repository`.
int ShowPropertySheet(
    Property& settings, Repository& repository, QWidget* owner, std::u16string_view currentNoteUri);
