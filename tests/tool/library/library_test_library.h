// A copy of the demo music library (examples/library) for a test to run `melodara library`
// on, with what the bundled site gives for each of its tracks.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scratch_directory.h"
#include "tool_process.h"

namespace demo {

// The tracks, by path below the library's folder.
inline constexpr char kPodLipou[] = "Milena Řezníčková/Řeka v nás/01 Pod lípou.flac";
inline constexpr char kTramvaj[] = "Milena Řezníčková/Nevydané písně/05 Poslední tramvaj.ogg";
inline constexpr char kRezavyKlic[] = "Červený Řetěz/Rezavý klíč/01 Rezavý klíč.mp3";
inline constexpr char kZar[] = "Červený Řetěz/Rezavý klíč/03 Žár.m4a";
inline constexpr char kZabiPolka[] = "Kvarteto Žabák/Na návsi/01 Žabí polka.opus";
inline constexpr char kUnknown[] = "Ondřej Žlutý/Cokoli/01 Cokoli.mp3";  // the site does not know it
inline constexpr char kNoTags[] = "Neznámé/stopa 07.flac";

// Every track, in the order a walk takes them.
const std::vector<std::string>& tracks();

// What the bundled site gives for a track that it knows.
struct found_lyric {
  std::string sidecar;  // the lyric file's path below the library, ".lrc" or ".txt"
  std::string address;  // the result's path on the site
  bool karaoke;
  std::string artist, album, title;  // the result's, for the .lrc file's tags
};
const std::map<std::string, found_lyric>& found_lyrics();

// The lyric file's whole content for a found track, from `melodara load` of its address.
std::string expected_file(const found_lyric& lyric);

// The audio files of the demo library copied into `folder`.
void copy_library(const std::string& folder);

// Every file below `folder`, by path below it.
std::set<std::string> files_below(const std::string& folder);

// The tool's JSON lines: one object per track, then the summary.
std::vector<nlohmann::json> json_lines(const std::string& out);

// The outcome of each track in the JSON lines, by path below `folder`.
std::map<std::string, std::string> outcomes(const std::vector<nlohmann::json>& lines, const std::string& folder);

}  // namespace demo
