#include "vfolder/VFRegexFilter.h"

#include <new>

#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "vfolder/FilterDialogHooks.h"
#include "vfolder/VFolderXmlWriter.h"
#include "vfolder/VFStore.h"
#include "vfolder/VFText.h"

namespace {

std::unique_ptr<SearchEngine> MakeEngine(std::u16string_view pattern, bool caseSensitive,
    bool includeEncrypted, bool fileNameMode, PasswordManager* passwordManager,
    std::string* errorText)
{
    auto engine = std::make_unique<SearchEngine>();
    (void)engine->Init(includeEncrypted, fileNameMode, passwordManager);
    std::string text;
    if (!engine->Prepare(pattern, caseSensitive, text)) {
        if (GetLastError() != ERROR_NOT_ENOUGH_MEMORY)
            SetLastError(ERROR_INVALID_DATA);
        if (errorText)
            *errorText = std::move(text);
        return nullptr;
    }
    return engine;
}
} // namespace

VFRegexFilter::VFRegexFilter(std::unique_ptr<SearchEngine> engine, std::u16string_view pattern,
    bool caseSensitive, bool fileNameMode, bool invert, PasswordManager* passwordManager)
    : m_engine(std::move(engine))
    , m_pattern(pattern)
    , m_caseSensitive(caseSensitive)
    , m_fileNameMode(fileNameMode)
    , m_not(invert)
    , m_passwordManager(passwordManager)
{ }

std::unique_ptr<VFRegexFilter> VFRegexFilter::Create(std::u16string_view pattern,
    bool caseSensitive, bool includeEncrypted, bool fileNameMode, bool invert,
    PasswordManager* passwordManager, std::string* errorText)
{
    try {
        std::unique_ptr<SearchEngine> engine = MakeEngine(
            pattern, caseSensitive, includeEncrypted, fileNameMode, passwordManager, errorText);
        if (!engine)
            return nullptr;
        return std::unique_ptr<VFRegexFilter>(new VFRegexFilter(
            std::move(engine), pattern, caseSensitive, fileNameMode, invert, passwordManager));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

bool VFRegexFilter::Accept(std::unique_ptr<VFNote> note)
{
    MatchResult result = m_engine->Search(*note->note);
    if (result == MatchResult::Failed)
        return false;
    bool matched = result == MatchResult::Matched;
    if (matched != m_not)
        return PassOn(std::move(note));
    return true;
}

std::unique_ptr<VFStream> VFRegexFilter::Clone(VFStore*& store) const
{
    return CloneStage<VFRegexFilter>(store, [this]() -> std::unique_ptr<VFRegexFilter> {
        std::unique_ptr<SearchEngine> engine = m_engine->Clone();
        if (!engine)
            return nullptr;
        return std::unique_ptr<VFRegexFilter>(new VFRegexFilter(std::move(engine), m_pattern,
            m_caseSensitive, m_fileNameMode, m_not, m_passwordManager));
    });
}

bool VFRegexFilter::WriteOpenTag(std::u16string& out) const
{
    if (!WriteSuccessorOpenTag(out))
        return false;
    out += u"<grep pattern=\"";
    if (!AppendXmlAttributeValue(out, m_pattern))
        return false;
    out += u"\"";
    if (m_caseSensitive)
        out += u" casesensitive='True'";
    if (m_fileNameMode)
        out += u" filenameonly='True'";
    if (m_not)
        out += u" not='True'";
    out += u">\n";
    return true;
}

bool VFRegexFilter::WriteCloseTag(std::u16string& out) const
{
    return WriteCloseTagThenSuccessor(out, u"grep");
}

std::optional<std::u16string> VFRegexFilter::GetFilterType() const
{
    return VFMessage(kMsgFind);
}

bool VFRegexFilter::GetCondition(std::u16string& condition) const
{
    condition = m_pattern;
    return true;
}

bool VFRegexFilter::EditWithDialog(OwnerWindow owner)
{
    const auto& hook = GetFilterDialogHooks().findFilter;
    if (!hook)
        return false;
    FindFilterValues values;
    values.pattern = m_pattern;
    values.hasPattern = true;
    values.caseSensitive = m_caseSensitive;
    values.includeEncrypted = false;
    values.fileNameMode = m_fileNameMode;
    values.invert = m_not;
    if (!hook(owner, values))
        return false;
    std::unique_ptr<SearchEngine> engine = MakeEngine(values.pattern, values.caseSensitive,
        values.includeEncrypted, values.fileNameMode, m_passwordManager, nullptr);
    if (!engine) {
        // An engine without a pattern would pass every note; keep the working filter.
        ShowMessageBox(
            owner, VFMessage(kMsgGeneratePatternFailed), u"Vellu", MB_OK | MB_ICONWARNING);
        return false;
    }
    m_engine = std::move(engine);
    m_pattern = values.pattern;
    m_caseSensitive = values.caseSensitive;
    m_fileNameMode = values.fileNameMode;
    m_not = values.invert;
    return true;
}
