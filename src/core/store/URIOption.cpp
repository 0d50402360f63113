// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/URIOption.h"

#include "store/NoteURI.h"

// Creates and destroys the record where NoteURI is complete, as deleting newURI requires.
URIOption::URIOption(uint32_t requestedFlags)
    : flags(requestedFlags)
{ }

URIOption::~URIOption() = default;
