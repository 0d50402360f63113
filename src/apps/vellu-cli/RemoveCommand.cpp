// SPDX-License-Identifier: GPL-3.0-or-later
// rm: notes and folders to the desktop trash (or, asked for, deleted for good), as the
// tree's Delete and Shift+Delete do.
#include <string>

#include "CliSession.h"
#include "Commands.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "platform/LastError.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "store/URIOption.h"

namespace {

// Why a delete for good failed: the store's own codes have the window's texts.
std::string ReasonForDelete(ErrorCode error)
{
    unsigned message = 0;
    switch (error) {
    case VELLU_ERR_FOLDER_HAS_OTHER_FILES:
        message = 26;
        break;
    case VELLU_ERR_REMOVE_FILE:
        message = 27;
        break;
    case VELLU_ERR_REMOVE_DIRECTORY:
        message = 25;
        break;
    default:
        return ReasonFor(error);
    }
    return ToUtf8(MessageManager::Instance().GetView(message));
}

bool RemoveOne(CliSession& session, const std::string& argument, bool toTrash)
{
    std::u16string relative = CliSession::RelativePath(argument);
    unsigned failure = toTrash ? kMsgCliCantTrash : kMsgCliCantDelete;
    if (relative.empty()) {
        PrintError(kMsgRootNotDeleted);
        return false;
    }
    bool folder = session.IsFolder(relative);
    NoteURI uri;
    if ((!folder && !session.Exists(relative)) || !session.MakeURI(relative, folder, uri)) {
        PrintPathError(failure, relative, ReasonFor(ERROR_FILE_NOT_FOUND));
        return false;
    }
    URIOption option(toTrash ? URIOption::kToTrash : 0);
    if (Repository::Instance().Delete(uri, option))
        return true;
    ErrorCode error = GetLastError();
    PrintPathError(failure, relative, toTrash ? ReasonFor(error) : ReasonForDelete(error));
    return false;
}

} // namespace

int RunRemove(CliSession& session, const Arguments& args)
{
    if (args.empty())
        return RefuseOperand({});
    bool toTrash = !args.Has(Opt::ForGood);
    bool all = true;
    for (const std::string& path : args)
        all = RemoveOne(session, path, toTrash) && all;
    return all ? kExitOk : kExitError;
}
