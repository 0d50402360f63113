// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/SettingsUi.h"

#include "platform/Ports.h"
#include "settings/BookmarkList.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "ui/settings/BookmarkDialog.h"
#include "ui/settings/PropertyPages.h"

namespace {

// Fills the main frame's two extension slots with the settings sheet and the bookmarks.
// SettingsSheet holds only references, so the settings and the repository must outlive it, whereas
// Bookmarks owns its list. Callers of Bookmarks see entries with just an id and a title, and use
// the id to ask UriOf for the address.
class SettingsSheet : public SettingsExtension
{
public:
    SettingsSheet(Property& settings, Repository& repository)
        : m_settings(settings)
        , m_repository(repository)
    { }

    bool RunPropertySheet(QWidget* owner, std::u16string_view currentNoteUri, bool) override
    {
        // True means the user pressed OK, even when saving the settings then failed.
        return ShowPropertySheet(m_settings, m_repository, owner, currentNoteUri) == IDOK;
    }

private:
    Property& m_settings;
    Repository& m_repository;
};

class Bookmarks : public BookmarkExtension
{
public:
    Bookmarks() { (void)m_list.Init(BookmarkList::kFirstBookmarkId); }

    void Load(const std::vector<std::u16string>& stored) override { (void)m_list.Load(stored); }

    std::vector<BookmarkEntry> Entries() const override
    {
        // The result is a snapshot; later changes to the list do not show in it.
        std::vector<BookmarkEntry> entries;
        entries.reserve(m_list.Count());
        for (size_t i = 0; i < m_list.Count(); ++i)
            entries.push_back(ToEntry(m_list.Get(i)));
        return entries;
    }

    std::optional<BookmarkEntry> Add(std::u16string_view uri) override
    {
        // A null record from the list becomes an empty optional, so the caller can tell that there
        // is no entry to show.
        if (const BookmarkRecord* record = m_list.Add(uri))
            return ToEntry(*record);
        return std::nullopt;
    }

    std::optional<std::u16string> UriOf(uint16_t id) const override
    {
        // The address is returned as a string of its own, so it stays valid when the list changes;
        // an unknown id gives an empty optional.
        if (const BookmarkRecord* record = m_list.Find(id))
            return record->uri;
        return std::nullopt;
    }

    std::vector<std::u16string> Serialize() const override { return m_list.Serialize(); }

    void RunEditDialog(QWidget* owner) override { (void)ShowBookmarkDialog(m_list, owner); }

private:
    static BookmarkEntry ToEntry(const BookmarkRecord& record)
    {
        return { record.id, record.title };
    }

    BookmarkList m_list;
};

} // namespace

void InstallSettingsUi(FrameExtensions& extensions, Property& settings, Repository& repository)
{
    extensions.settings = std::make_unique<SettingsSheet>(settings, repository);
    extensions.bookmarks = std::make_unique<Bookmarks>();
}
