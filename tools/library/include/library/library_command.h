// `melodara library DIR...`: the lyric of every track in music folders, as lyric files beside
// the tracks or under another folder, or in the tracks' tags.
#pragma once

#include "library/library_options.h"

namespace library {

// Walks the folders and returns the exit status: kFound (0) when the walk went through,
// whatever it found; kFailure when three tracks in a row could not be downloaded, which
// stops the walk, or when every track that asked the site could not be downloaded. Raises
// usage_error for a folder that is not one.
int run_library(const library_command_options& chosen);

// The tracks in a row whose downloads failed that stop a walk: the site is down.
inline constexpr int kFailedDownloadsThatStop = 3;

}  // namespace library
