#include "basictools/xml/RequireAttribute.h"

#include "basictools/CException.h"

#include <string>

namespace Quorvel {

void RequireAttribute(const rapidxml::xml_attribute<char>* attribute, const char* file, int line,
                      std::string_view name, std::string_view context)
{
    if (attribute != nullptr)
        return;
    std::string message;
    if (!context.empty()) {
        message.append(context);
        message += ": ";
    }
    message += "Attribute (";
    message.append(name);
    message += ") required not defined";
    throw CException(message, file, line);
}

} // namespace Quorvel
