/*
 * Keeps the single shared State as a function-local static. Reset replaces it with a
 * default-constructed State, Record appends to its events, and EventsStartingWith filters those
 * events by prefix, keeping their order.
 */
#include "Fakes.h"

namespace morv
{
namespace fakes
{

State &Get()
{
    static State state;
    return state;
}

void Reset()
{
    Get() = State();
}

void Record(const std::string &event)
{
    Get().events.push_back(event);
}

std::vector<std::string> EventsStartingWith(const std::string &prefix)
{
    std::vector<std::string> result;
    for (const std::string &event : Get().events)
    {
        if (event.compare(0, prefix.size(), prefix) == 0)
            result.push_back(event);
    }
    return result;
}

} // namespace fakes
} // namespace morv
