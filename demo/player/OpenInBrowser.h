#pragma once

#include <functional>
#include <string>

namespace kelvane
{

// Asks the desktop to open the address in the default browser, without
// waiting for it. False, with error saying why, when there is no desktop
// session or its opener cannot be started; when the opener starts but then
// fails, failed is called (from another thread) with the reason.
bool OpenInBrowser(const std::string &address, std::string &error, std::function<void(const std::string &)> failed);

} // namespace kelvane
