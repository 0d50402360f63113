// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFolderXmlReader.h"

#include <array>
#include <memory>
#include <vector>

#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/WholeFile.h"
#include "store/NoCaseCompare.h"
#include "text/Decimal.h"
#include "vfolder/ExpatParser.h"
#include "vfolder/VFLimitFilter.h"
#include "vfolder/VFolderDef.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFSortFilter.h"
#include "vfolder/VFText.h"
#include "vfolder/VFTimestampFilter.h"

namespace {

// Each nested filter is one more stage a note passes through by a call; far more than a
// person nests, far less than would exhaust a thread's stack.
constexpr size_t kMaxNesting = 1000;

// Turns the nested elements of a document into pipelines while the parser reports their starts and
// ends. Each accepted start pushes a node holding the element's attributes; each end builds a
// stage from them and moves the finished chain to the parent node. Inner elements end first, so
// the innermost `src` becomes the generator, the filters follow from the inside out, and the end
// of `vfolder` adds the store and hands the pipeline to the listener. An error flag shared by both
// callbacks stops the building but lets parsing continue.
enum class Kind { Document, Folders, VFolder, Src, Grep, Limit, Timestamp, Sort };

struct ElementRule
{
    std::u16string_view name;
    Kind kind;
};

constexpr std::array<ElementRule, 7> kElements = { {
    { u"folders", Kind::Folders },
    { u"vfolder", Kind::VFolder },
    { u"src", Kind::Src },
    { u"grep", Kind::Grep },
    { u"limit", Kind::Limit },
    { u"timestamp", Kind::Timestamp },
    { u"sort", Kind::Sort },
} };

bool IsFilterOrVFolder(Kind k)
{
    return k == Kind::VFolder || k == Kind::Grep || k == Kind::Timestamp || k == Kind::Limit
        || k == Kind::Sort;
}

// Decides the nesting: `folders` stands at the top, `vfolder` directly in it, and sources and
// filters inside a `vfolder` or a filter. Since Src is not accepted as a parent, nothing can stand
// inside a `src`.
bool MayStandInside(Kind element, Kind parent)
{
    switch (element) {
    case Kind::Folders:
        return parent == Kind::Document;
    case Kind::VFolder:
        return parent == Kind::Folders;
    default:
        return IsFilterOrVFolder(parent);
    }
}

// Expat hands over well-formed UTF-8, which the host-name decoder takes as it is.
std::u16string FromUtf8(const char* text)
{
    return HostNameToWide(text);
}

// The chain an element's content built: a generator first, its last stage.
struct Chain
{
    std::unique_ptr<VFDirectoryGenerator> first;
    VFStream* last = nullptr;
};

// The state of one open element: its attributes, and the chain its content has built so far. Which
// fields count depends on `kind`; the others keep their defaults.
struct Node
{
    Kind kind = Kind::Document;
    Chain chain;
    std::u16string text; // name, folder or pattern
    bool checkEncrypt = false;
    bool caseSensitive = false;
    bool fileNameOnly = false;
    bool invert = false;
    bool newer = true;
    int32_t number = 0; // number, days or sort function
};

// Keeps the stack of open elements between the parser's callbacks. Nodes own their unfinished
// chains, so whatever has not reached the listener is destroyed with them.
class Reader : public ExpatParser::Handler
{
public:
    Reader(VFListener& listener, PasswordManager* passwordManager)
        : m_listener(listener)
        , m_passwordManager(passwordManager)
    {
        // The document node is never popped, so every element has a parent node below its own.
        m_nodes.emplace_back();
    }

    void StartElement(const char* name, const char** attributes) override
    {
        // Exceptions are turned into the error flag here, since they must not unwind through
        // Expat's C code.
        try {
            // Recorded before any check, so that an ignored or rejected element also has an entry
            // for its end to remove.
            m_pushed.push_back(false);
            if (m_error)
                return;
            std::u16string elementName = FromUtf8(name);
            const ElementRule* rule = nullptr;
            for (const ElementRule& r : kElements) {
                if (EqualsAsciiNoCase(elementName, r.name))
                    rule = &r;
            }
            // The document node counts in the size: at 1000 nodes one more element is accepted,
            // making 1000 open elements, and the next one is refused.
            if (!rule || !MayStandInside(rule->kind, m_nodes.back().kind)
                || m_nodes.size() > kMaxNesting) {
                m_error = true;
                return;
            }
            m_nodes.emplace_back();
            m_pushed.back() = true;
            // Taken after the push, because growing the vector may move the nodes.
            Node& node = m_nodes.back();
            node.kind = rule->kind;
            // The node stays on the stack even when its attributes are bad; EndElement then pops
            // it without building anything.
            if (!ReadAttributes(node, attributes))
                m_error = true;
        } catch (...) {
            m_error = true;
        }
    }

    void EndElement(const char*) override
    {
        if (m_pushed.empty())
            return;
        bool pushed = m_pushed.back();
        m_pushed.pop_back();
        // This element was refused or came after an error, so the top node belongs to an enclosing
        // element and must stay.
        if (!pushed)
            return;
        try {
            // After an error nodes are still popped, to keep the stack in step, but no stage is
            // built and no definition is handed over.
            if (!m_error)
                EndAction();
        } catch (...) {
            m_error = true;
        }
        m_nodes.pop_back();
    }

    [[nodiscard]] bool Stopped() const { return m_error; }

private:
    bool ReadAttributes(Node& node, const char** attributes)
    {
        bool required = false;
        std::u16string value;
        // Expat passes names and values alternately, closed by a null name, so a[1] is the value
        // belonging to a[0]. Attributes the element does not know are skipped without an error.
        for (const char** a = attributes; a && a[0]; a += 2) {
            std::u16string attribute = FromUtf8(a[0]);
            auto is
                = [&attribute](std::u16string_view n) { return EqualsAsciiNoCase(attribute, n); };
            switch (node.kind) {
            case Kind::VFolder:
                if (is(u"name")) {
                    node.text = FromUtf8(a[1]);
                    required = true;
                }
                break;
            case Kind::Src:
                if (is(u"folder")) {
                    node.text = FromUtf8(a[1]);
                    required = true;
                } else if (is(u"checkencrypt")) {
                    // The value is not looked at, so checkencrypt="false" turns the check on as
                    // well.
                    node.checkEncrypt = true;
                }
                break;
            case Kind::Grep:
                if (is(u"pattern")) {
                    node.text = FromUtf8(a[1]);
                    required = true;
                } else if (is(u"casesensitive")) {
                    node.caseSensitive = true;
                } else if (is(u"filenameonly")) {
                    node.fileNameOnly = true;
                } else if (is(u"not")) {
                    node.invert = true;
                }
                break;
            case Kind::Limit:
            case Kind::Timestamp:
                if (is(node.kind == Kind::Limit ? u"number" : u"days")) {
                    node.number = int32_t(ParseDecimal(FromUtf8(a[1]), kInt32Decimal));
                    // A value of -1 fails the element at once, whatever its other attributes are.
                    required = node.number != -1; // -1 counts as absent
                    if (!required)
                        return false;
                } else if (node.kind == Kind::Timestamp && is(u"newer")) {
                    // With both `newer` and `older` present, the one that stands later decides;
                    // with neither, the node's default of newer holds.
                    node.newer = true;
                } else if (node.kind == Kind::Timestamp && is(u"older")) {
                    node.newer = false;
                }
                break;
            case Kind::Sort:
                if (is(u"func")) {
                    std::optional<int32_t> function = SortFunctionFromName(FromUtf8(a[1]));
                    if (!function)
                        return false;
                    node.number = *function;
                    required = true;
                }
                break;
            default:
                break;
            }
        }
        // `folders` has no attributes; every other element has one it cannot do without
        // (a sort without a function could neither run nor be written back).
        return node.kind == Kind::Folders || required;
    }

    void EndAction()
    {
        Node& node = m_nodes.back();
        // Both references stay valid because nothing is pushed or popped until this method has
        // returned.
        Node& parent = m_nodes[m_nodes.size() - 2];
        switch (node.kind) {
        case Kind::Src: {
            auto generator = std::make_unique<VFDirectoryGenerator>(node.text, node.checkEncrypt);
            // The plain pointer is taken before ownership moves. A later sibling replaces the
            // chain that an earlier one left in the parent.
            parent.chain.last = generator.get();
            parent.chain.first = std::move(generator);
            return;
        }
        case Kind::Grep:
            // A filter whose content produced no generator has nothing to filter; it adds no stage
            // and is not an error.
            if (node.chain.first) {
                AppendStage(node, parent,
                    VFRegexFilter::Create(node.text, node.caseSensitive, true, node.fileNameOnly,
                        node.invert, m_passwordManager));
            }
            return;
        case Kind::Limit:
            if (node.chain.first)
                AppendStage(node, parent, std::make_unique<VFLimitFilter>(node.number));
            // Nesting sets the order: a `limit` around a `grep` around a `src` gives generator,
            // find filter, limit, so the limit counts matches.
            return;
        case Kind::Timestamp:
            if (node.chain.first)
                AppendStage(
                    node, parent, std::make_unique<VFTimestampFilter>(node.number, node.newer));
            return;
        case Kind::Sort:
            if (node.chain.first)
                AppendStage(node, parent, std::make_unique<VFSortFilter>(node.number));
            return;
        case Kind::VFolder:
            // A `vfolder` without a source is passed over and never reaches the listener.
            if (node.chain.first) {
                auto store = std::make_unique<VFStore>();
                // Stays valid after the move, since the chain owns the store and the listener
                // receives both.
                VFStore* storePointer = store.get();
                node.chain.last->SetSuccessor(std::move(store));
                // The listener's answer does not stop the reading.
                (void)m_listener.AddFolder(
                    node.text, true, std::move(node.chain.first), storePointer);
                // The stage it pointed to now belongs to the listener.
                node.chain.last = nullptr;
            }
            return;
        default:
            return;
        }
    }

    // The content's chain with `stage` added at its end becomes the parent's chain.
    static void AppendStage(Node& node, Node& parent, std::unique_ptr<VFStream> stage)
    {
        if (!stage)
            return;
        // Remembered before the move, because the new stage is where the parent's next filter is
        // attached.
        VFStream* last = stage.get();
        node.chain.last->SetSuccessor(std::move(stage));
        parent.chain.first = std::move(node.chain.first);
        parent.chain.last = last;
        node.chain.last = nullptr;
    }

    VFListener& m_listener;
    PasswordManager* m_passwordManager;
    // Once set it is never cleared, so one error ends the building for the whole document.
    bool m_error = false;
    std::vector<Node> m_nodes; // the document node at the bottom
    std::vector<bool> m_pushed; // per open element: whether it has a node
};

// Combines the two kinds of failure: a well-formed document with an unknown element has parsed but
// stopped, so `complete` is false although the return value of the read is true.
void FillError(const ExpatParser& parser, bool parsed, bool stopped, VFolderXmlParseError* error)
{
    if (!error)
        return;
    error->complete = parsed && !stopped;
    error->code = parser.ErrorCode();
    error->text = parser.ErrorText();
    error->line = parser.ErrorLine();
    error->column = parser.ErrorColumn();
}

} // namespace

bool ReadVFolderXml(const void* data, size_t size, VFListener& listener,
    PasswordManager* passwordManager, VFolderXmlParseError* error)
{
    try {
        // Declared before the parser so that it is destroyed after it; the parser calls back into
        // the reader.
        Reader reader(listener, passwordManager);
        ExpatParser parser(reader);
        if (!parser.IsValid())
            return false;
        bool ok = parser.ParseAll(data, size);
        FillError(parser, ok, reader.Stopped(), error);
        return ok;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

bool ReadVFolderXmlFile(std::u16string_view path, VFListener& listener,
    PasswordManager* passwordManager, VFolderXmlParseError* error)
{
    // Cleared first so that a file that cannot be read leaves no details from an earlier call.
    if (error)
        *error = VFolderXmlParseError {};
    std::vector<char> bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    return ReadVFolderXml(bytes.data(), bytes.size(), listener, passwordManager, error);
}
