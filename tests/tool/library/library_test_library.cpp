/*
 * Gives tests over the demo library its track paths, what the bundled site returns for each track
 * it knows, and helpers to copy the library, list files and read the tool's JSON lines.
 * expected_file runs the real tool's `load` on a found track's address to get the content a lyric
 * file should have. copy_library and files_below work with the same relative paths that tracks()
 * and found_lyrics() use as keys, and outcomes maps the JSON lines back onto those paths.
 */
#include "library_test_library.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace demo {
namespace {

namespace fs = std::filesystem;

}  // namespace

const std::vector<std::string>& tracks() {
  // Function-local static: it is built on the first call, and every call returns the same vector;
  // kNoTags and kUnknown have no entry in found_lyrics().
  static const std::vector<std::string> all = {kZabiPolka, kTramvaj, kPodLipou, kNoTags, kUnknown, kRezavyKlic, kZar};
  return all;
}

const std::map<std::string, found_lyric>& found_lyrics() {
  static const std::map<std::string, found_lyric> all = {
      {kPodLipou,
       {"Milena Řezníčková/Řeka v nás/01 Pod lípou.lrc", "/karaoke/milena-reznickova-pod-lipou", true,
        "Milena Řezníčková", "Řeka v nás", "Pod lípou"}},
      // Its only karaoke result is a row without a title of its own: another song's.
      {kTramvaj,
       {"Milena Řezníčková/Nevydané písně/05 Poslední tramvaj.txt", "/texty-pisni/milena-reznickova-posledni-tramvaj",
        false, "", "", ""}},
      {kRezavyKlic,
       {"Červený Řetěz/Rezavý klíč/01 Rezavý klíč.lrc", "/karaoke/cerveny-retez-rezavy-klic", true, "Červený Řetěz",
        "Rezavý klíč", "Rezavý klíč"}},
      {kZar, {"Červený Řetěz/Rezavý klíč/03 Žár.txt", "/texty-pisni/cerveny-retez-zar", false, "", "", ""}},
      {kZabiPolka,
       {"Kvarteto Žabák/Na návsi/01 Žabí polka.lrc", "/karaoke/kvarteto-zabak-zabi-polka", true, "Kvarteto Žabák",
        "Na návsi", "Žabí polka"}},
  };
  return all;
}

std::string expected_file(const found_lyric& lyric) {
  std::vector<std::string> arguments{"load", lyric.address};
  // Karaoke results are loaded with --synced and text results without it.
  if (lyric.karaoke) arguments.emplace_back("--synced");
  const tool_run loaded = run_tool(arguments);
  // A failed load throws with the tool's stderr, so a test stops here instead of comparing against
  // an empty expectation.
  if (loaded.exit_code != 0) throw std::runtime_error("melodara load " + lyric.address + ": " + loaded.err);
  if (!lyric.karaoke) return loaded.out;
  // `load` knows no names: their tags come first, then the credits and lines that it writes.
  return "[ar:" + lyric.artist + "]\n[al:" + lyric.album + "]\n[ti:" + lyric.title + "]\n" + loaded.out;
}

void copy_library(const std::string& folder) {
  for (const std::string& track : tracks()) {
    const fs::path target = fs::path(folder) / track;
    fs::create_directories(target.parent_path());
    // copy_file's default options throw rather than overwrite, so `folder` must not already hold
    // these tracks; create_directories above makes the artist and album folders first.
    fs::copy_file(fs::path(MELODARA_DEMO_LIBRARY) / track, target);
  }
}

std::set<std::string> files_below(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders are left out, and each path is made relative: folder "/s/m" and file "/s/m/A/x.lrc"
    // give "A/x.lrc".
    if (!entry.is_directory()) files.insert(entry.path().lexically_relative(folder).string());
  }
  return files;
}

std::vector<nlohmann::json> json_lines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream text(out);
  // Every line, the summary included, must parse as JSON or parse throws; an empty `out` gives an
  // empty vector.
  for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

std::map<std::string, std::string> outcomes(const std::vector<nlohmann::json>& lines, const std::string& folder) {
  std::map<std::string, std::string> by_path;
  for (const nlohmann::json& line : lines) {
    if (line.contains("path")) {
      // Only track lines carry "path", so the summary is skipped; a later line for the same
      // relative path overwrites an earlier one.
      by_path[fs::path(line["path"].get<std::string>()).lexically_relative(folder).string()] = line["outcome"];
    }
  }
  return by_path;
}

}  // namespace demo
