// SPDX-License-Identifier: GPL-3.0-or-later
// vellu-cli recent: the notes the window opened last below the root folder the command
// works on, as File > Recent lists them.
#include "CliSession.h"
#include "Commands.h"

#include "settings/RecentNotes.h"
#include "store/NoteURI.h"

int RunRecent(CliSession& session, const Arguments& args)
{
    if (!args.empty())
        return RefuseOperand(args[0]);
    RecentNotes recent(NoteFileExists);
    recent.Load(LoadRecentNoteList(session.Root()));
    for (const std::u16string& text : recent.Present()) {
        NoteURI uri;
        std::u16string path;
        if (uri.Init(text) && uri.GetFilePath(path))
            PrintPath(ForDisplay(path, false));
    }
    return kExitOk;
}
