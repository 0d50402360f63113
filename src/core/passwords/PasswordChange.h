// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Registering the password and changing it for every encrypted note below the root.
//
// Register: the fingerprint of a password with a fresh salt is stored as "FingerPrint",
// and its XC01 check value with another fresh salt as "FingerPrintXC01"; when encrypted
// notes exist, the password must open one of them first. With XC01 chosen and no BF01
// note, no "FingerPrint" is kept: it tests a guess at the cost of a few MD5s.
//
// Change: every ".chi" and ".chs" note below the root that the current password opens
// is re-encrypted with the new one, each note staged and put in place as a note save
// is, so every note opens at every moment with the old or the new password. A journal
// (PasswordJournal.h) is written before the first note and removed after the new
// fingerprint was stored, which happens only when every note the current password
// opens has been changed. A change stopped by Cancel, a failed write or a crash leaves
// the journal and the old fingerprint; running the change again (Resume) finishes it.
// Notes neither password opens are left as they are and reported. The notes are
// written in the open store's format, so the same password twice converts them; the
// XC01 check value is stored just before the fingerprint, and when XC01 is chosen and
// every note is XC01 afterwards, "FingerPrint" is removed. A change that writes XC01
// keeps XC01 check values in its journal, and a resumed one keeps the new password's salt.
//
// Prepare and Resume run on the window thread; Run may run on a worker thread (it
// touches neither the settings object nor the password manager; Commit does that after).
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypt/Fingerprint.h"
#include "crypt/KeyCache.h"
#include "crypt/NoteCipher.h"
#include "crypt/Xc01Check.h"
#include "passwords/PasswordJournal.h"
#include "platform/LastError.h"

class LockedSecret;
class Property;
class Repository;

// Who holds the check values a registration or a change replaces, given by the front end
// that runs it: the settings object (its fields; the registry values are written here)
// and the open store (it checks passwords and writes notes against them).
struct CheckValueHolders
{
    Property& settings;
    Repository& store;
};

enum class RegisterOutcome {
    Registered, // "Password has registered."
    WrongPassword, // an encrypted note exists, the password opens none: "Password doesn't match."
    FingerprintFailed, // the check value could not be made: "Get fingerprint failed."
    // "FingerPrint" could not be written, or the tree could not be read whole to check
    // the password against its notes: "Register password failed."
    StoreFailed,
};

// Registers `password` for the notes below `root` and updates the fingerprint fields of
// `holders`. The last error tells the cause of a failure.
[[nodiscard]] RegisterOutcome RegisterPassword(
    const CheckValueHolders& holders, std::u16string_view root, std::string_view password);

// The encrypted notes below `root`, as relative paths (backslashes), in walk order.
// `walkError` (when given) gets the error of a folder that could not be listed, which
// leaves the list short; ERROR_SUCCESS when the whole tree was read.
[[nodiscard]] std::vector<std::u16string> FindEncryptedNotes(
    std::u16string_view root, ErrorCode* walkError = nullptr);
// When XC01 is chosen, its check value is stored and every encrypted note below `root`
// is XC01, the BF01 "FingerPrint" only serves a guesser: it is removed (registry,
// settings and open store of `holders`). Kept while a change is pending (its journal may
// name it) or when the tree cannot be read whole. True when it was removed.
[[nodiscard]] bool DropFingerprintWhenAllXc01(
    const CheckValueHolders& holders, std::u16string_view root);
// Those of them that `password` does not open.
[[nodiscard]] std::vector<std::u16string> FindNotesNotOpenedBy(
    std::u16string_view root, std::string_view password);

// Told once the notes are counted (0 done) and after each note of a change; called on
// the thread that runs the change.
class PasswordChangeProgress
{
public:
    virtual ~PasswordChangeProgress() = default;
    virtual void NoteDone(size_t done, size_t left) = 0;
};

class PasswordChange
{
public:
    enum class Status {
        Done, // every note the current password opened now has the new one; fingerprint stored
        Cancelled, // stopped after a note; the change stays pending
        Incomplete, // some notes could not be written; the change stays pending
        Failed, // the journal or the fingerprint could not be written, or the tree could
                // not be read whole (Error())
    };

    // Why a note was left as it was.
    enum class Reason {
        NotOpened, // neither password opens it (or it is not a readable cipher file)
        NotWritten, // the current password opens it, but it could not be re-encrypted
        NotRead, // the file could not be read (the error says why); changed on a rerun
    };
    struct Unchanged
    {
        std::u16string path; // relative to the root
        Reason reason = Reason::NotOpened;
        ErrorCode error = ERROR_SUCCESS;
    };

    // A change for the store and settings of `holders` (the store's format is the one
    // the notes are written in); both stay the caller's.
    explicit PasswordChange(const CheckValueHolders& holders);
    ~PasswordChange();
    PasswordChange(const PasswordChange&) = delete;
    PasswordChange& operator=(const PasswordChange&) = delete;

    // A new change below `root`. With a registered fingerprint the current password must
    // match it; without one it must open one of the encrypted notes (when there are
    // any). False with ERROR_INVALID_PASSWORD for a wrong current password, or
    // ERROR_NOT_ENOUGH_MEMORY. Nothing is written yet.
    [[nodiscard]] bool Prepare(std::u16string_view root, const FingerprintBytes* registered,
        std::string_view current, std::string_view next);
    // Finishing the journal's change: the passwords must match its two check values
    // (ERROR_INVALID_PASSWORD otherwise).
    [[nodiscard]] bool Resume(
        const PasswordJournal& journal, std::string_view current, std::string_view next);

    // The Argon2id limits of the new password's XC01 check value and of the XC01 notes the
    // change writes: the caller's choice (the defaults when not set). Before Prepare or
    // Resume; limits Argon2id does not take make those fail.
    void SetXc01Limits(uint32_t opsLimit, uint32_t memLimitKiB)
    {
        m_opsLimit = opsLimit;
        m_memLimitKiB = memLimitKiB;
    }

    // Stops the change after the note in progress. Any thread.
    void Cancel() { m_cancel.store(true); }

    // Writes the journal (a new change), re-encrypts the notes, then stores the new
    // fingerprint and removes the journal when nothing is left to change.
    [[nodiscard]] Status Run(PasswordChangeProgress* progress);

    // After Run, on the window thread: when the change is done, the holders' settings
    // object and open store take the new fingerprint.
    void Commit() const;

    [[nodiscard]] const std::vector<Unchanged>& UnchangedNotes() const { return m_unchanged; }
    [[nodiscard]] size_t ChangedCount() const { return m_changed; }
    [[nodiscard]] size_t NoteCount() const { return m_notes.size(); }
    [[nodiscard]] const PasswordJournal& Journal() const { return m_journal; }
    [[nodiscard]] ErrorCode Error() const { return m_error; }
    [[nodiscard]] Status LastStatus() const { return m_status; }

private:
    enum class NoteEnd { Changed, AlreadyNew, NotOpened, NotWritten, NotRead };
    [[nodiscard]] bool TakePasswords(std::string_view current, std::string_view next);
    // The format and the new password's XC01 salt and check value.
    [[nodiscard]] bool PrepareFormat();
    // Resume for a journal of XC01 check values: the new password keeps its salt.
    [[nodiscard]] bool ResumeXc01(
        const PasswordJournal& journal, std::string_view current, std::string_view next);
    [[nodiscard]] NoteEnd ChangeNote(std::u16string_view relativePath, ErrorCode& error);

    CheckValueHolders m_holders;
    PasswordJournal m_journal;
    bool m_resuming = false;
    std::unique_ptr<LockedSecret> m_current;
    std::unique_ptr<LockedSecret> m_next;
    // The notes are rewritten in the format the open store writes; XC01 ones carry the
    // new password's own salt, kept in its check value. Each password has its own keys,
    // so that trying both on every note derives each key once.
    CipherFormat m_format = CipherFormat::Bf01;
    Xc01Params m_nextParams;
    uint32_t m_opsLimit = kXc01DefaultOps;
    uint32_t m_memLimitKiB = kXc01DefaultMemKiB;
    Xc01CheckBytes m_nextCheck {};
    KeyCache m_currentKeys;
    KeyCache m_nextKeys;
    bool m_droppedFingerprint = false; // every note is XC01: "FingerPrint" was removed
    std::vector<std::u16string> m_notes;
    std::vector<Unchanged> m_unchanged;
    size_t m_changed = 0;
    std::atomic<bool> m_cancel { false };
    ErrorCode m_error = ERROR_SUCCESS;
    Status m_status = Status::Failed;
};
