#include "platform/library_pages.h"

// Nothing here loads libraries that pin themselves (libcurl is linked in).

std::set<std::string> loaded_objects()
{
    return {};
}

void return_unwritten_pages(const std::set<std::string> &)
{
}
