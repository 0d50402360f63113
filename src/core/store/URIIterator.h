// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Walks the path segments of a NoteURI after the repository name: "vellu://default/a/b.txt"
// yields "a" (not a leaf), "b.txt" (a leaf), then nothing. An empty segment ends the walk.
// The URI is borrowed and must outlive the iterator.
#include <cstddef>
#include <string>
#include <string_view>

class NoteURI;

class URIIterator
{
public:
    explicit URIIterator(const NoteURI& uri)
        : m_uri(uri)
    { }

    // Makes room for the longest segment. False (ERROR_NOT_ENOUGH_MEMORY) when memory runs
    // out, or ERROR_INVALID_DATA for a URI that was never initialised.
    [[nodiscard]] bool Init();
    // Moves to the first segment after the repository name and reads it.
    void First();
    // The current segment; empty at the end.
    [[nodiscard]] std::u16string_view Get() const { return m_segment; }
    [[nodiscard]] bool AtEnd() const { return m_segment.empty(); }
    // Reads the next segment.
    void Next();
    // The segment just read ended at the end of the text, not at a "/".
    [[nodiscard]] bool IsLeaf() const { return m_leaf; }

private:
    const NoteURI& m_uri;
    std::u16string m_segment;
    size_t m_position = 0;
    bool m_leaf = false;
};
