#pragma once

namespace kelvane
{

// While it lives, marks the run directory (the working directory) as shown
// in an author's window: the file ".kelvane-author" holds this process's id.
// A capture started meanwhile in that directory renders in a window that is
// never shown, so that it takes no keyboard focus from the author's window.
// Each system has its own file (AuthorMarkerPosix.cpp).
class AuthorMarker
{
public:
    AuthorMarker();
    // Removes the mark, unless another author's window has marked the directory since.
    ~AuthorMarker();
    AuthorMarker(const AuthorMarker &) = delete;
    AuthorMarker &operator=(const AuthorMarker &) = delete;
};

// True when a process that is still running has marked the working directory
// (a mark left by a process that ended does not count).
bool AuthorWindowOpen();

} // namespace kelvane
