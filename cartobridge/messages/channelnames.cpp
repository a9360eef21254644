/*
 * Joins a prefix, a method or callback name and an optional suffix into a channel name, so
 * "setCamera" with suffix text "7" ends in "setCamera.7", and with an empty text in plain
 * "setCamera".
 */
#include "cartobridge/messages/channelnames.h"

namespace cartobridge {

std::string channelSuffix(std::string_view suffixText)
{
    if (suffixText.empty())
        return {};
    std::string suffix = ".";
    suffix += suffixText;
    return suffix;
}

std::string hostApiChannelName(std::string_view method, std::string_view suffixText)
{
    std::string name(hostApiChannelPrefix);
    name += method;
    name += channelSuffix(suffixText);
    return name;
}

std::string weftApiChannelName(std::string_view callback, std::string_view suffixText)
{
    std::string name(weftApiChannelPrefix);
    name += callback;
    name += channelSuffix(suffixText);
    return name;
}

} // namespace cartobridge
