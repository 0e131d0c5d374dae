#pragma once

// MORV_API marks what libmorv exports: the public classes (with their
// virtual tables and type information, which the plug-ins share) and
// functions. Everything else in the library is hidden.
#if defined(_WIN32)
#if defined(MORV_BUILDING_LIBRARY)
#define MORV_API __declspec(dllexport)
#else
#define MORV_API __declspec(dllimport)
#endif
#else
#define MORV_API __attribute__((visibility("default")))
#endif
