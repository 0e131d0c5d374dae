#pragma once

namespace morv
{
namespace gl44
{

// The component every line of this plug-in is logged under, the sound library's included.
inline constexpr const char kLogComponent[] = "gl44-glfw";

} // namespace gl44
} // namespace morv
