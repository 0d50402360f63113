// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one owner of an Expat parser: created without a forced encoding (the document
// says which it is), freed on destruction. Only the start and end element handlers are
// used; element and attribute texts arrive as UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

class ExpatParser
{
public:
    // Receives the elements; the handlers must not throw.
    class Handler
    {
    public:
        virtual ~Handler() = default;
        // `attributes` holds name, value, name, value, ..., then nullptr.
        virtual void StartElement(const char* name, const char** attributes) = 0;
        virtual void EndElement(const char* name) = 0;
    };

    explicit ExpatParser(Handler& handler);
    ~ExpatParser();
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;

    // False when the parser could not be created (ERROR_NOT_ENOUGH_MEMORY then).
    [[nodiscard]] bool IsValid() const { return m_parser != nullptr; }
    // Parses the whole document in one call as the final piece. False on a malformed
    // document; the error fields tell where.
    [[nodiscard]] bool ParseAll(const void* data, size_t size);

    [[nodiscard]] int ErrorCode() const { return m_errorCode; }
    [[nodiscard]] const std::string& ErrorText() const { return m_errorText; }
    [[nodiscard]] uint64_t ErrorLine() const { return m_errorLine; }
    [[nodiscard]] uint64_t ErrorColumn() const { return m_errorColumn; }

private:
    struct XML_ParserStruct* m_parser = nullptr;
    int m_errorCode = 0;
    std::string m_errorText;
    uint64_t m_errorLine = 0;
    uint64_t m_errorColumn = 0;
};
