#pragma once

#include "sync/SyncTrack.h"

#include <string>
#include <vector>

// What a run directory holds over time, as the player would read it: the
// tracks (from the text that data/kelvane.demo names, or without one from
// the compiled track files beside the player), and from data/ the tempo, the
// scene list, the triggers and the soundtrack's length.
struct ShowOutline
{
    struct Track : SyncTrack
    {
        // Why the player would ignore the file; empty when it reads.
        std::string problem;
    };
    struct Trigger
    {
        std::string name;
        double seconds = 0.0;
    };

    double tempo = 120.0;
    bool tempoKnown = false;
    // Zero when the soundtrack is missing or unreadable.
    double soundtrackSeconds = 0.0;
    // Scene names in "[SCENEID]" order.
    std::vector<std::string> scenes;
    std::vector<Trigger> triggers;
    // Sorted by name.
    std::vector<Track> tracks;
    // The tracks' text they come from, as a path within the run directory
    // ("data/kelvane.tracks"); empty when they come from the track files.
    std::string tracksText;
    // The text does not compile: there are no tracks to show.
    bool tracksTextBroken = false;
    // Its first error, "line 5: value ..." (with the text's errors in problems).
    std::string tracksTextError;
};

// Reads what it can; a missing piece stays empty. Every problem a reader
// should know about (an unreadable file, a damaged track, an error of the
// tracks' text) is appended to problems as one line; notes get what is worth
// a line but is no fault (a named tracks' text that is not there).
ShowOutline ReadShowOutline(const std::string &runDirectory, std::vector<std::string> &problems,
                            std::vector<std::string> &notes);
