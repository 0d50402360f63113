#pragma once
// The vellu-cli commands. Each takes the arguments after its name and returns the
// process's exit status.
#include <optional>
#include <string>
#include <vector>

#include "crypt/NoteCipher.h"

class CliSession;

using Arguments = std::vector<std::string>;

// Takes "--format xc01|bf01" (or "--format=...") out of `args` into `format`; false,
// after saying why, for another value or a missing one.
bool TakeFormatOption(Arguments& args, std::optional<CipherFormat>& format);

int RunList(CliSession& session, const Arguments& args); // ls [-R] [FOLDER]
int RunCat(CliSession& session, const Arguments& args); // cat NOTE
int RunNew(CliSession& session, const Arguments& args); // new [FOLDER]
// encrypt [--format xc01|bf01] NOTE|FOLDER, decrypt NOTE|FOLDER
int RunEncrypt(CliSession& session, const Arguments& args, bool encrypt);
int RunGrep(CliSession& session, const Arguments& args); // grep [...] PATTERN [FOLDER]
int RunFind(CliSession& session, const Arguments& args); // find [--encrypted] WORDS...
int RunVFolder(CliSession& session, const Arguments& args); // vfolder [NAME]
// passwd; the passwords come from `passwordFd` (current, new) or the terminal.
int RunPasswd(CliSession& session, const Arguments& args, std::optional<int> passwordFd);
