#pragma once
#include "slb_errorhandler.h"

namespace OLK {
// "OLK Exception: ", a line of 55 dashes, "Lua Error:", the message, "Traceback:" and one
// "\t [ level (what) ] source:line @ name(kind)" line per stack level.
class DefaultErrorHandler : public ErrorHandler
{
public:
    void begin(const std::string& message) override;
    std::string end() override;
    void stackElement(int level) override;

private:
    std::string m_stream;
    std::string m_result;
};
}  // namespace OLK
