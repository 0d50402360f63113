// rm: notes and folders to the desktop trash (or, asked for, deleted for good), as the
// tree's Delete and Shift+Delete do.
#include <string>
#include <vector>

#include "CliSession.h"
#include "Commands.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "platform/LastError.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "store/URIOption.h"

namespace {

// The message for a failed delete for good; the trash's failures only say why.
std::u16string FailureText(ErrorCode error, bool toTrash)
{
    MessageManager& messages = MessageManager::Instance();
    if (toTrash) {
        std::u16string text(messages.GetView(kMsgTrashFailed));
        std::string reason = ErrorReason(error);
        size_t at = text.find(u"%s");
        if (at != std::u16string::npos)
            text.replace(at, 2, std::u16string(reason.begin(), reason.end()));
        return text;
    }
    switch (error) {
    case VELLU_ERR_FOLDER_HAS_OTHER_FILES:
        return std::u16string(messages.GetView(26));
    case VELLU_ERR_REMOVE_FILE:
        return std::u16string(messages.GetView(27));
    case VELLU_ERR_REMOVE_DIRECTORY:
        return std::u16string(messages.GetView(25));
    default:
        return std::u16string(messages.GetView(54));
    }
}

bool RemoveOne(CliSession& session, const std::string& argument, bool toTrash)
{
    std::u16string relative = CliSession::RelativePath(argument);
    if (relative.empty()) {
        PrintError(kMsgRootNotDeleted);
        return false;
    }
    bool folder = session.IsFolder(relative);
    NoteURI uri;
    if ((!folder && !session.Exists(relative)) || !session.MakeURI(relative, folder, uri)) {
        PrintErrorText(ForDisplay(relative, folder), ErrorReason(ERROR_FILE_NOT_FOUND));
        return false;
    }
    URIOption option(toTrash ? URIOption::kToTrash : 0);
    if (Repository::Instance().Delete(uri, option))
        return true;
    ErrorCode error = GetLastError();
    PrintErrorText(ForDisplay(relative, folder), ToUtf8(FailureText(error, toTrash)));
    return false;
}

} // namespace

int RunRemove(CliSession& session, const Arguments& args)
{
    bool toTrash = true;
    std::vector<std::string> paths;
    bool options = true;
    bool unknownOption = false;
    for (const std::string& arg : args) {
        if (options && arg == "--for-good")
            toTrash = false;
        else if (options && arg == "--")
            options = false;
        else if (options && arg.size() > 1 && arg[0] == '-')
            unknownOption = true;
        else
            paths.push_back(arg);
    }
    if (paths.empty() || unknownOption) {
        PrintErrorText(u"usage: vellu-cli rm [--for-good] PATH...");
        return kExitError;
    }
    bool all = true;
    for (const std::string& path : paths)
        all = RemoveOne(session, path, toTrash) && all;
    return all ? kExitOk : kExitError;
}
