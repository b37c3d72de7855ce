/*
 * Formats one error report in a string that begin empties and heads, stackElement extends by a
 * line for each level and end copies into the returned result.
 */
#include "slb_defaulterrorhandler.h"

void OLK::DefaultErrorHandler::begin(const std::string& message)
{
    m_stream.clear();
    m_stream += "OLK Exception: \n";
    m_stream.append(55, '-');
    m_stream += '\n';
    m_stream += "Lua Error:\n";
    m_stream += '\t';
    m_stream += message;
    m_stream += '\n';
    m_stream += "Traceback:\n";
}

void OLK::DefaultErrorHandler::stackElement(int level)
{
    m_stream += "\t [ " + std::to_string(level) + " (" + (what() ? what() : "") + ") ] ";
    // A C function has no current line (-1), so its element carries no source position.
    if (currentLine() > 0) m_stream += std::string(shortSource()) + ":" + std::to_string(currentLine());
    if (name() && *name()) {
        m_stream += std::string(" @ ") + name();
        if (nameWhat() && *nameWhat()) m_stream += std::string("(") + nameWhat() + ")";
    }
    m_stream += "\n";
}

std::string OLK::DefaultErrorHandler::end()
{
    m_result = m_stream;
    return m_result;
}
