// Temporary stand-in until the engine lands: no device can be opened.
#include "platform/mci/Mci.h"

unsigned long MciSendString(std::string_view, std::string* reply, IMciNotifyReceiver*)
{
    if (reply) reply->clear();
    return 263;  // "device not open"
}

bool MciGetErrorString(unsigned long, std::string& text)
{
    text.clear();
    return false;
}

std::string MciQuotePath(std::string_view path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}
