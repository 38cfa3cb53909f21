// Runs another program (ffmpeg, ffprobe, flac) the way the tests use it to make and check
// audio files with tools that are not the project's own.
#pragma once

#include <string>
#include <vector>

struct program_run {
  int exit_code = -1;  // -1 when it did not exit by itself
  std::string out;
  std::string err;
};

// Runs `words` (the program, found on PATH, and its arguments) with no standard input and
// waits for it.
program_run run_program(const std::vector<std::string>& words);
