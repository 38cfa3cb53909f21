#include "serve/lyrics_api.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "host/http_fetcher.h"
#include "serve/api_error.h"
#include "serve/api_query.h"
#include "serve/api_records.h"

namespace serve {
namespace {

using params = std::map<std::string, std::string>;
using json = nlohmann::ordered_json;

// LRCLIB's search answers at most this many records.
constexpr std::size_t kMostSearchRecords = 20;
// A free-text search tries every split of its words into artist and title: each is a search on
// the site, so the words are bounded.
constexpr std::size_t kMostQueryWords = 8;
constexpr std::string_view kGetById = "/api/get/";
// A lookup that its request's deadline cut off goes on, when what it finds is kept, until this
// many deadlines after the request's.
constexpr int kLimitInDeadlines = 2;

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> optional_param(const params& given, const std::string& name) {
  const auto found = given.find(name);
  if (found == given.end()) return std::nullopt;
  return trimmed(found->second);
}

std::string required_param(const params& given, const std::string& name) {
  const std::optional<std::string> value = optional_param(given, name);
  if (!value) throw validation_error(name + ": is required");
  if (value->empty()) throw validation_error(name + ": cannot be empty");
  return *value;
}

double duration_param(const params& given) {
  const auto found = given.find("duration");
  if (found == given.end()) return 0;
  const std::optional<double> seconds = parse_duration(found->second);
  if (!seconds) throw validation_error("duration: must be a number of seconds from 0 to 86400");
  return *seconds;
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    start = text.find_first_not_of(" \t", start);
    if (start == std::string_view::npos) return words;
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.emplace_back(text.substr(start, end - start));
    start = end;
  }
}

std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += (text.empty() ? "" : " ") + words[i];
  return text;
}

// The (artist, title) searches that a free-text query stands for: every split of its words
// with the artist first, then every split with the artist last, then all of it as the artist
// (every song of that artist).
std::vector<lookup::track_tags> splits_of(const std::string& query) {
  const std::vector<std::string> words = words_of(query);
  if (words.size() > kMostQueryWords) {
    throw validation_error("q: at most " + std::to_string(kMostQueryWords) + " words");
  }
  std::vector<lookup::track_tags> splits;
  const std::size_t count = words.size();
  for (std::size_t k = 1; k < count; ++k) splits.push_back({joined(words, 0, k), joined(words, k, count), ""});
  for (std::size_t k = 1; k < count; ++k) splits.push_back({joined(words, k, count), joined(words, 0, k), ""});
  splits.push_back({joined(words, 0, count), "", ""});
  return splits;
}

// What the memo key of a target's bytes as sent starts with; a key by meaning (below) starts
// with its path's "/", so the two never meet.
constexpr std::string_view kAsSentKey = "\x01";

// The same for every target that means the same: the path and the decoded parameters, in
// order, NUL-separated (the API refuses NUL in what clients send).
std::string memo_key(const api_target& parsed) {
  std::string key = parsed.path;
  for (const auto& [name, value] : parsed.params) key.append(1, '\0').append(name).append(1, '\0').append(value);
  return key;
}

api_answer error_answer(int status, std::string_view name, std::string_view message,
                        std::optional<int> retry_after = {}) {
  return {status, error_body(status, name, message), retry_after};
}

}  // namespace

class api_request {
 public:
  api_request(lyric_lookups& lookups, record_index& records, deadline_clock::time_point deadline,
              deadline_clock::time_point limit)
      : lookups_(lookups), records_(records) {
    bounds_.deadline = deadline;
    bounds_.limit = limit;
  }

  api_answer get(const params& given, page_origin origin) {
    const lookup::track_tags track{required_param(given, "artist_name"), required_param(given, "track_name"),
                           optional_param(given, "album_name").value_or("")};
    const double duration = duration_param(given);
    const auto results = lookups_.search(track.artist, bounds_, origin);
    const lookup::track_pair pair = lookup::pair_for_track(**results, track);
    if (pair.text == nullptr && pair.karaoke == nullptr) throw track_not_found();
    return record_answer(sources_of(pair.text, pair.karaoke, track), duration, origin);
  }

  api_answer get_by_id(std::string_view digits) {
    const std::optional<std::uint32_t> id = parse_id(digits);
    if (!id) throw validation_error("id: must be a whole number from 1 to " + std::to_string(kMostRecordId));
    const std::optional<record_sources> sources = records_.find(*id);
    if (!sources) throw track_not_found();
    return record_answer(*sources, 0, page_origin::site);
  }

  api_answer route(const api_target& parsed);

  api_answer search(const params& given) {
    const std::optional<std::string> query = optional_param(given, "q");
    const std::optional<std::string> title = optional_param(given, "track_name");
    const std::optional<std::string> artist = optional_param(given, "artist_name");
    const std::string album = optional_param(given, "album_name").value_or("");
    duration_param(given);  // LRCLIB's search does not use it, but a malformed one is still refused
    std::vector<lookup::track_tags> searches;
    if (query && !query->empty()) {
      searches = splits_of(*query);
    } else if (title && !title->empty()) {
      // The site is searched by artist; a title alone names none, so it finds nothing.
      if (artist && !artist->empty()) searches.push_back({*artist, *title, ""});
    } else {
      throw validation_error("q or track_name: one of them is required");
    }
    json found = json::array();
    std::set<std::pair<std::string, std::string>> seen;  // the records' addresses
    for (const lookup::track_tags& track : searches) {
      const auto results = lookups_.search(track.artist, bounds_, page_origin::site);
      for (const record_sources& sources : records_in(**results, track)) {
        if (found.size() == kMostSearchRecords) break;
        if (!album.empty() && lookup::match_key(sources.album) != lookup::match_key(album)) continue;
        if (!seen.insert({sources.text_address, sources.karaoke_address}).second) continue;
        std::optional<lyrics_record> record = load_record(sources, 0, page_origin::site);
        if (record) found.push_back(record_json(*record));
      }
    }
    return {200, json_text_of(found), std::nullopt};
  }

 private:
  static std::optional<std::uint32_t> parse_id(std::string_view digits) {
    constexpr std::size_t kMostDigits = 10;
    if (digits.empty() || digits.size() > kMostDigits || digits.front() == '0') return std::nullopt;
    std::uint64_t id = 0;
    for (const char digit : digits) {
      if (digit < '0' || digit > '9') return std::nullopt;
      id = id * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    if (id > kMostRecordId) return std::nullopt;
    return static_cast<std::uint32_t>(id);
  }

  std::optional<lyrics_record> load_record(const record_sources& sources, double duration, page_origin origin) {
    lyrics_record record{sources, duration, std::nullopt, std::nullopt};
    if (!sources.text_address.empty()) {
      record.plain = plain_lyrics(lookups_.load(sources.text_address, false, bounds_, origin));
    }
    if (!sources.karaoke_address.empty()) {
      record.synced = synced_lyrics(lookups_.load(sources.karaoke_address, true, bounds_, origin));
    }
    if (!record.plain && !record.synced) return std::nullopt;
    const std::optional<std::uint32_t> id = records_.id_for(sources);
    // Every id taken (2^31 - 1 records): the record cannot be named to a client.
    if (!id) return std::nullopt;
    record.id = *id;
    return record;
  }

  api_answer record_answer(const record_sources& sources, double duration, page_origin origin) {
    const std::optional<lyrics_record> record = load_record(sources, duration, origin);
    if (!record) throw track_not_found();
    return {200, json_text_of(record_json(*record)), std::nullopt};
  }

  lyric_lookups& lookups_;
  record_index& records_;
  request_bounds bounds_;
};

api_answer api_request::route(const api_target& parsed) {
  if (parsed.path == "/api/get") return get(parsed.params, page_origin::site);
  if (parsed.path == "/api/get-cached") return get(parsed.params, page_origin::cache_only);
  if (parsed.path == "/api/search") return search(parsed.params);
  if (parsed.path.rfind(kGetById, 0) == 0 && parsed.path.size() > kGetById.size()) return get_by_id(std::string_view(parsed.path).substr(kGetById.size()));
  return error_answer(404, "NotFound", "No such endpoint: this server offers /api/get, /api/get/{id}, "
                                       "/api/get-cached and /api/search");
}

std::optional<api_answer> lyrics_api::kept_answer(std::string_view target) {
  if (!memo_.keeps()) return std::nullopt;
  // A target asked before in the same bytes is found without being parsed; one that means the
  // same in other bytes is found by its parameters, and kept under its bytes as well.
  const std::string as_sent = std::string(kAsSentKey).append(target);
  if (std::optional<memo_answer> kept = memo_.find(as_sent)) return api_answer{kept->status, std::move(kept->body), std::nullopt};
  try {
    std::optional<memo_answer> kept = memo_.find(memo_key(parse_target(target)));
    if (!kept) return std::nullopt;
    memo_.keep_also(as_sent, *kept);
    return api_answer{kept->status, std::move(kept->body), std::nullopt};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

lyrics_api::lyrics_api(lyric_lookups& lookups, record_index& records, answer_memo& memo,
                       std::chrono::milliseconds deadline, std::size_t most_runs_on_after)
    : lookups_(lookups), records_(records), memo_(memo), deadline_(deadline) {
  if (most_runs_on_after > 0) runs_.emplace(most_runs_on_after);
}

api_answer lyrics_api::looked_up(const api_target& parsed, const std::string& key, deadline_clock::time_point deadline,
                                 deadline_clock::time_point limit) {
  try {
    api_request request(lookups_, records_, deadline, limit);
    api_answer answered = request.route(parsed);
    if (answered.status == 200) memo_.keep(key, {answered.status, answered.body});
    return answered;
  } catch (const std::exception&) {
    // Made into an answer where it was raised: a lookup's answer may go to several requests'
    // threads, an error object must not.
    return answer_to_error(deadline);
  }
}

api_answer lyrics_api::answer_to_error(deadline_clock::time_point deadline) {
  try {
    throw;
  } catch (const api_error& error) {
    return error_answer(error.status(), error.name(), error.what(), error.retry_after());
  } catch (const host::site_busy_error& error) {
    // The site's own word on when to come back, beyond what this request could wait.
    return error_answer(503, "SiteBusy", error.what(), static_cast<int>(error.retry_after().count()));
  } catch (const host::download_error& error) {
    // A download that ended as the request's time did (the page's own --timeout as long as
    // it, or shorter by less than libcurl's rounding) is the deadline's.
    if (deadline_clock::now() + kDeadlineSlack >= deadline) return error_answer(504, "SiteTimeout", error.what());
    return error_answer(502, "SiteError", error.what());
  } catch (const std::out_of_range& error) {
    // The component's word for a page that lacks a marker it cannot do without.
    return error_answer(502, "SiteError", std::string("a page of the site is not laid out as expected (") +
                                              error.what() + ")");
  } catch (const std::exception& error) {
    return error_answer(500, "UnknownError", error.what());
  }
}

api_answer lyrics_api::answer(std::string_view target) {
  const deadline_clock::time_point deadline = deadline_clock::now() + deadline_;
  try {
    const api_target parsed = parse_target(target);
    const std::string key = memo_key(parsed);
    if (std::optional<memo_answer> kept = memo_.find(key)) return {kept->status, std::move(kept->body), std::nullopt};
    if (!runs_) return looked_up(parsed, key, deadline, deadline);
    lookup_runs::awaited got = runs_->await(
        key, deadline, deadline + kLimitInDeadlines * deadline_,
        [this, parsed, key, deadline](deadline_clock::time_point limit) { return looked_up(parsed, key, deadline, limit); });
    if (got.answer) return std::move(*got.answer);
    return cut_off(got.run_ends_by, deadline_clock::now());
  } catch (const std::exception&) {
    return answer_to_error(deadline);
  }
}

api_answer lyrics_api::cut_off(deadline_clock::time_point run_ends_by, deadline_clock::time_point at) const {
  // A retry that comes while the lookup goes on waits for it as this request did: after
  // this long, the lookup has ended within the retry's own time.
  const auto wait = std::chrono::duration<double>(run_ends_by - at - deadline_).count();
  return error_answer(504, "SiteTimeout",
                      "The lyrics site did not answer in the time allowed for the request; the lookup goes on, "
                      "and its answer is kept for a request again after Retry-After",
                      std::max(1, static_cast<int>(std::ceil(wait))));
}

std::optional<http::later_answer> lyrics_api::start_answer(std::string_view target, http::answer_callback done) {
  if (!runs_) return std::nullopt;
  const deadline_clock::time_point deadline = deadline_clock::now() + deadline_;
  try {
    const api_target parsed = parse_target(target);
    const std::string key = memo_key(parsed);
    const std::optional<deadline_clock::time_point> run_ends_by = runs_->start(
        key, deadline + kLimitInDeadlines * deadline_,
        [this, parsed, key, deadline](deadline_clock::time_point limit) { return looked_up(parsed, key, deadline, limit); },
        std::move(done));
    if (!run_ends_by) return std::nullopt;
    return http::later_answer{deadline, [this, ends_by = *run_ends_by, deadline] { return cut_off(ends_by, deadline); }};
  } catch (const std::exception&) {
    return std::nullopt;  // a malformed request: answer() says what is wrong with it
  }
}

bool lyrics_api::stop_lookups(deadline_clock::time_point until) {
  lookups_.stop();
  return !runs_ || runs_->stop(until);
}

}  // namespace serve
