// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stage of a virtual folder's pipeline: a singly linked chain that starts with a
// VFDirectoryGenerator, passes through filters and ends in a VFStore. Each stage owns
// the rest of the chain after it, so destroying the first stage destroys the pipeline.
//
// A run is Prepare (travels down the chain), VFDirectoryGenerator::Run, Flush (down the
// chain); the results are then in the store. Operations that fail return false / null
// and leave the last error.
#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LastError.h"
#include "vfolder/VFNote.h"

class VFStore;

class VFStream
{
public:
    VFStream() = default;
    // Destroys the stage's own data and the rest of the chain.
    virtual ~VFStream();
    VFStream(const VFStream&) = delete;
    VFStream& operator=(const VFStream&) = delete;

    // Destroys every stage after this one; the stage is left without successor.
    virtual void ReleaseChain();
    // Resets per-run state, then forwards to the successor; true without one.
    [[nodiscard]] virtual bool Prepare();
    // Takes the note. False stops the run (the note is destroyed either way when it is
    // not passed on).
    [[nodiscard]] virtual bool Accept(std::unique_ptr<VFNote> note) = 0;
    // End of the run: forwards to the successor; true without one.
    [[nodiscard]] virtual bool Flush();
    // A copy of this stage and everything after it; `store` receives the copy's store.
    // Null on failure (nothing partial is left).
    [[nodiscard]] virtual std::unique_ptr<VFStream> Clone(VFStore*& store) const = 0;
    // The stage's lines of vfolder.xml (the successor's opening line first, its closing
    // line after). False when the stage cannot be written.
    [[nodiscard]] virtual bool WriteOpenTag(std::u16string& out) const = 0;
    [[nodiscard]] virtual bool WriteCloseTag(std::u16string& out) const = 0;
    // The filter's kind as the filter list shows it (message table); none for the
    // generator and the store.
    [[nodiscard]] virtual std::optional<std::u16string> GetFilterType() const = 0;
    // The filter's condition as the filter list shows it; false for the generator and
    // the store.
    [[nodiscard]] virtual bool GetCondition(std::u16string& condition) const = 0;
    // A note that could not be read on the way: it is left out on its own and the run
    // goes on; the report travels down the chain to the store.
    virtual void ReportUnreadable(std::u16string_view relativePath);

    // True for a stage that fetches each note's size and times itself (while it reads
    // the note anyway) before passing it on, so that the walk before it need not ask
    // the file system about every entry. Notes whose file is gone by then are dropped,
    // as a listing would have left them out. The walk then also hands such a stage the
    // note's folder held open (VFNote::folder) to read the note in.
    [[nodiscard]] virtual bool FillsNoteDetails() const { return false; }

    // The flag another thread sets to stop the run (null: none), given to this stage
    // and every stage after it; a stage that waits on long work checks it.
    void SetCancelFlag(const std::atomic<bool>* cancel);
    [[nodiscard]] bool IsCancelled() const
    {
        return m_cancel && m_cancel->load(std::memory_order_relaxed);
    }

    [[nodiscard]] VFStream* GetSuccessor() const { return m_successor.get(); }
    // Chains `next` (and what follows it) after this stage; a previous successor chain
    // is destroyed.
    void SetSuccessor(std::unique_ptr<VFStream> next);
    // Unlinks the successor chain and hands it to the caller.
    [[nodiscard]] std::unique_ptr<VFStream> TakeSuccessor();

protected:
    // The successor's Accept; without a successor the note is dropped and the run
    // fails (ERROR_INVALID_FUNCTION).
    [[nodiscard]] bool PassOn(std::unique_ptr<VFNote> note);
    // The successor's Clone chained after `self`; null (and `self` destroyed) on failure.
    [[nodiscard]] bool CloneSuccessorInto(VFStream& self, VFStore*& store) const;
    // A stage's Clone: `makeCopy` builds the copy of this stage alone (null when it
    // cannot, with the last error set), the successor's copy is chained after it. Null
    // on failure, ERROR_NOT_ENOUGH_MEMORY when memory runs out.
    template <typename Stage, typename MakeCopy>
    [[nodiscard]] std::unique_ptr<Stage> CloneStage(VFStore*& store, MakeCopy makeCopy) const
    {
        try {
            std::unique_ptr<Stage> copy = makeCopy();
            if (!copy || !CloneSuccessorInto(*copy, store))
                return nullptr;
            return copy;
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    [[nodiscard]] bool WriteSuccessorOpenTag(std::u16string& out) const;
    [[nodiscard]] bool WriteSuccessorCloseTag(std::u16string& out) const;
    // The closing line "</element>" of this stage, then the successor's.
    [[nodiscard]] bool WriteCloseTagThenSuccessor(
        std::u16string& out, std::u16string_view element) const;

private:
    std::unique_ptr<VFStream> m_successor;
    const std::atomic<bool>* m_cancel = nullptr;
};
