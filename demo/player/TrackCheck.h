#pragma once

class Timeline;

// Names on standard error, one line each, every bound track that has no
// track file: such a track reads 0 (a missing "[CAMERA] scale" makes the
// whole picture vanish). Returns how many were named.
int ReportTracksWithoutFiles(Timeline &timeline);
