#include "platform/private_descriptors.h"

// Windows: the program starts no child process there.
void close_descriptors_on_exec()
{
}

void open_curl_sockets_privately(const CurlLibrary &, CURL *)
{
}
