// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window uses of the process: the settings, the note store and the password
// manager. Whoever creates the MainFrame makes them (apps/vellu's composition root), links
// the password manager to the store and keeps all three until the frame is gone.
class PasswordManager;
class Property;
class Repository;

struct FrameServices
{
    Property& settings;
    Repository& store;
    PasswordManager& passwords;
};
