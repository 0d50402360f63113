// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The vellu-cli commands. Each takes the options and operands given with it (read
// against its row of the command table) and returns the process's exit status.
#include <optional>
#include <string>
#include <vector>

#include "CliArguments.h"
#include "crypt/NoteCipher.h"

class CliSession;

// The format --format names (none when not given); false, after saying why, for a value
// that is neither xc01 nor bf01.
bool FormatOption(const Arguments& args, std::optional<CipherFormat>& format);

int RunList(CliSession& session, const Arguments& args); // ls [-R] [FOLDER]
int RunCat(CliSession& session, const Arguments& args); // cat NOTE...
int RunNew(CliSession& session, const Arguments& args); // new [FOLDER]
int RunRemove(CliSession& session, const Arguments& args); // rm [--for-good] PATH...
int RunEncrypt(CliSession& session, const Arguments& args, bool encrypt); // encrypt|decrypt
int RunGrep(CliSession& session, const Arguments& args); // grep [...] PATTERN [NOTE|FOLDER]...
int RunFind(CliSession& session, const Arguments& args); // find [--encrypted] WORDS...
int RunVFolder(CliSession& session, const Arguments& args); // vfolder [NAME]
int RunRecent(CliSession& session, const Arguments& args); // recent
// passwd; the passwords come from `passwordFd` (current, new) or the terminal.
int RunPasswd(CliSession& session, const Arguments& args, std::optional<int> passwordFd);
