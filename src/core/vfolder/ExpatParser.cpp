// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/ExpatParser.h"

#include <climits>
#include <expat.h>

#include "platform/LastError.h"

namespace {
void XMLCALL OnStart(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<ExpatParser::Handler*>(userData)->StartElement(name, attributes);
}

void XMLCALL OnEnd(void* userData, const XML_Char* name)
{
    static_cast<ExpatParser::Handler*>(userData)->EndElement(name);
}
} // namespace

ExpatParser::ExpatParser(Handler& handler)
    : m_parser(XML_ParserCreate(nullptr))
{
    if (!m_parser) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    XML_SetUserData(m_parser, &handler);
    XML_SetElementHandler(m_parser, OnStart, OnEnd);
}

ExpatParser::~ExpatParser()
{
    if (m_parser)
        XML_ParserFree(m_parser);
}

bool ExpatParser::ParseAll(const void* data, size_t size)
{
    if (!m_parser)
        return false;
    // XML_Parse takes its length as int; a size above INT_MAX would change value in the cast
    // below, so it is refused.
    if (size > size_t(INT_MAX)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (XML_Parse(m_parser, static_cast<const char*>(data), int(size), 1) == XML_STATUS_OK)
        return true;
    XML_Error code = XML_GetErrorCode(m_parser);
    m_errorCode = int(code);
    const XML_LChar* text = XML_ErrorString(code);
    m_errorText = text ? text : "";
    // Expat counts lines from 1 but columns from 0.
    m_errorLine = XML_GetCurrentLineNumber(m_parser);
    m_errorColumn = XML_GetCurrentColumnNumber(m_parser);
    SetLastError(ERROR_INVALID_DATA);
    return false;
}
