/*
 * Uses dynamic_cast to ask the program's own exceptions for their message and class name, and
 * falls back to what() and typeid for others.
 */
#include "platform/Errors.h"

#include <typeinfo>

namespace pelidor {

QString ExceptionMessage(const std::exception& e)
{
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

QString ExceptionClassName(const std::exception& e)
{
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return QString::fromLatin1(own->ClassName());
    return QString::fromLatin1(typeid(e).name());
}

}  // namespace pelidor
