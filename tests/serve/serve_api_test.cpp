// `melodara serve` against a mirror of the bundled site on 127.0.0.1: every endpoint and error
// in LRCLIB's shapes, as a client sees them over HTTP.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "http_client.h"
#include "serve_process.h"
#include "tests/tool/expected_lyrics.h"
#include "tests/tool/site_server.h"

namespace {

using json = nlohmann::json;


// The lyric texts of the bundled site as the API gives them: credits gone, lines ending in LF.
const char kPlain[] =
    "Pod lípou jsme stáli spolu,\nvítr nesl listí dolů.\nŘekls mi, že zůstaneš,\na pak jsi šel přes pláň.\n\n"
    "Pod lípou, pod lípou,\nčekám tu s nadějí tichou.\n";
const char kSynced[] =
    "[00:12.40]Pod lípou jsme stáli spolu,\n[00:16.05]vítr nesl listí dolů.\n[00:20.30]Řekls mi, že zůstaneš,\n"
    "[00:24.15]a pak jsi šel přes pláň.\n[00:31.80]Pod lípou, pod lípou,\n[00:35.60]čekám tu s nadějí tichou.\n";

std::string get_query(const std::string& artist, const std::string& title) {
  return "/api/get?artist_name=" + query_encoded(artist) + "&track_name=" + query_encoded(title);
}

// The record as the API gives it, but for its id, which depends on the order of lookups.
json pod_lipou_record(double duration) {
  return json{{"name", "Pod lípou"}, {"trackName", "Pod lípou"},
              {"artistName", "Milena Řezníčková"}, {"albumName", "Řeka v nás"}, {"duration", duration},
              {"instrumental", false}, {"plainLyrics", kPlain}, {"syncedLyrics", kSynced}};
}

// `record` without its id, once the id is checked to be one that clients can read.
json without_id(json record) {
  EXPECT_TRUE(record["id"].is_number_unsigned()) << record;
  EXPECT_GE(record["id"].get<std::uint64_t>(), 1u);
  EXPECT_LE(record["id"].get<std::uint64_t>(), 2147483647u);
  record.erase("id");
  return record;
}

json error_of(int code, const std::string& name, const std::string& message) {
  return json{{"code", code}, {"statusCode", code}, {"name", name}, {"message", message}};
}

class serve_api : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mirror = std::make_unique<site_server>(MELODARA_SITE_DIR);
    mirror->answer_every_search();
    std::vector<std::string> arguments = mirror_arguments(mirror->base());
    arguments.insert(arguments.end(), {"--site-rate", "1000"});
    server = std::make_unique<serve_process>(arguments);
  }
  static void TearDownTestSuite() {
    server.reset();
    mirror.reset();
  }

  static http_answer get(const std::string& target, const std::string& method = "GET") {
    return http_request(server->base() + target, method);
  }

  static std::unique_ptr<site_server> mirror;
  static std::unique_ptr<serve_process> server;
};
std::unique_ptr<site_server> serve_api::mirror;
std::unique_ptr<serve_process> serve_api::server;

}  // namespace

TEST_F(serve_api, GetGivesOneRecordWithTheTextAndTheKaraokeOfTheTrack) {
  const http_answer answer =
      get(get_query(expected::kArtist, expected::kTitle) + "&album_name=" + query_encoded("Řeka v nás") + "&duration=233");
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.header("content-type"), "application/json");
  const json record = json::parse(answer.body);
  EXPECT_EQ(without_id(record), pod_lipou_record(233));
  const std::string id = record["id"].dump();
  // The key order is LRCLIB's.
  EXPECT_EQ(answer.body.rfind("{\"id\":" + id + ",\"name\":\"Pod lípou\",\"trackName\":", 0), 0u);

  // Clients declare the duration a whole number: a fractional one is rounded.
  const http_answer fractional = get(get_query(expected::kArtist, expected::kTitle) + "&duration=233.5");
  EXPECT_EQ(json::parse(fractional.body)["duration"].dump(), "234");
  const http_answer no_duration = get(get_query(expected::kArtist, expected::kTitle));
  EXPECT_EQ(json::parse(no_duration.body)["id"].dump(), id);
  EXPECT_EQ(without_id(json::parse(no_duration.body)), pod_lipou_record(0));

  const http_answer by_id = get("/api/get/" + id);
  ASSERT_EQ(by_id.status, 200) << by_id.body;
  EXPECT_EQ(json::parse(by_id.body)["id"].dump(), id);
  EXPECT_EQ(without_id(json::parse(by_id.body)), pod_lipou_record(0));
}

TEST_F(serve_api, KindsThatTheSiteDoesNotHaveAreNull) {
  struct kind_case {
    const char* artist;
    const char* title;
    bool plain;
    bool synced;
  };
  const kind_case cases[] = {
      // Text only.
      {expected::kBluesArtist, expected::kBluesTitle, true, false},
      // Text only: the karaoke-only row of the artist's page (a carol without a title) passes
      // the component's title test, but it is another song and must not be taken for it.
      {expected::kArtist, "Poslední tramvaj", true, false},
      // Karaoke and text, on the second matching artist page.
      {expected::kArtist, "Ranní káva", true, true},
  };
  for (const kind_case& one : cases) {
    const http_answer answer = get(get_query(one.artist, one.title));
    ASSERT_EQ(answer.status, 200) << one.title << ": " << answer.body;
    const json record = json::parse(answer.body);
    EXPECT_EQ(record["plainLyrics"].is_string(), one.plain) << one.title;
    EXPECT_EQ(record["syncedLyrics"].is_string(), one.synced) << one.title;
    EXPECT_EQ(record["trackName"], one.title);
    EXPECT_EQ(record["instrumental"], false);
  }
}

TEST_F(serve_api, GetMatchesATitleAsTagsWriteItAndNeverAnotherSong) {
  struct title_case {
    const char* title;
    int status;
    const char* track_name;  // as the record gives it
  };
  const title_case cases[] = {
      {"pod LIPOU", 200, "Pod lípou"},
      {"Pod li\xCC\x81pou", 200, "Pod lípou"},  // decomposed, as macOS names files
      {"Káva & déšť", 200, "Káva & déšť"},       // the site writes "Káva &amp; déšť"
      {"Vánoční koleda", 200, "Vánoční koleda"},  // the karaoke-only row, by its address: no title of its own
      {"Pod", 404, nullptr},                      // part of a title names no song
      {"Hvězdy", 404, nullptr},
  };
  for (const title_case& one : cases) {
    const http_answer answer = get(get_query(expected::kArtist, one.title));
    ASSERT_EQ(answer.status, one.status) << one.title << ": " << answer.body;
    if (one.track_name == nullptr) continue;
    const json record = json::parse(answer.body);
    EXPECT_EQ(record["trackName"], one.track_name) << one.title;
  }
  const json coffee = json::parse(get(get_query(expected::kArtist, "kava & dest")).body);
  EXPECT_NE(coffee["plainLyrics"].get<std::string>().find("noviny & mlčím"), std::string::npos) << coffee;
  EXPECT_NE(coffee["plainLyrics"].get<std::string>().find("„ťuk, ťuk“"), std::string::npos) << coffee;
  const json carol = json::parse(get(get_query(expected::kArtist, "Vánoční koleda")).body);
  EXPECT_EQ(carol["syncedLyrics"].get<std::string>().rfind("[00:08.00]Padá sníh na Čechy,\n", 0), 0u) << carol;
}

TEST_F(serve_api, EveryErrorHasLrclibsShape) {
  struct error_case {
    std::string target;
    std::string method;
    int code;
    std::string name;
    std::string message;  // empty: not compared
  };
  const std::string get_pod = get_query(expected::kArtist, expected::kTitle);
  const error_case cases[] = {
      {get_query(expected::kArtist, "Neexistující píseň"), "GET", 404, "TrackNotFound", "Failed to find specified track"},
      {get_query("Ondřej Žlutý", "Cokoli"), "GET", 404, "TrackNotFound", "Failed to find specified track"},
      {get_query("Nikdo Neznámý", "Cokoli"), "GET", 404, "TrackNotFound", "Failed to find specified track"},
      {"/api/get?artist_name=x", "GET", 400, "ValidationError", "track_name: is required"},
      {"/api/get?artist_name=+&track_name=x", "GET", 400, "ValidationError", "artist_name: cannot be empty"},
      {get_pod + "&track_name=x", "GET", 400, "ValidationError", "track_name: given more than once"},
      {"/api/get?artist_name=a%2&track_name=b", "GET", 400, "ValidationError",
       "artist_name: bad percent-encoding (a % must be followed by two hex digits)"},
      {"/api/get?artist_name=%C3%28&track_name=b", "GET", 400, "ValidationError", "artist_name: not UTF-8"},
      {"/api/get?artist_name=%ED%A0%80&track_name=b", "GET", 400, "ValidationError", "artist_name: not UTF-8"},
      {"/api/get?artist_name=a%00b&track_name=b", "GET", 400, "ValidationError", "artist_name: holds a control character"},
      {"/api/get%00?artist_name=a&track_name=b", "GET", 400, "ValidationError", "path: holds a control character"},
      {"/api/../api/get?artist_name=a&track_name=b", "GET", 400, "ValidationError", "path: holds a \"..\" segment"},
      {"/api/%2E%2E/get", "GET", 400, "ValidationError", "path: holds a \"..\" segment"},
      {"/api/get/0", "GET", 400, "ValidationError", "id: must be a whole number from 1 to 2147483647"},
      {"/api/get/2147483648", "GET", 400, "ValidationError", ""},
      {"/api/get/12x", "GET", 400, "ValidationError", ""},
      {"/api/get/12345", "GET", 404, "TrackNotFound", "Failed to find specified track"},
      {"/api/get/", "GET", 404, "NotFound", ""},
      {"/api/search", "GET", 400, "ValidationError", "q or track_name: one of them is required"},
      {"/api/search?q=a+b+c+d+e+f+g+h+i", "GET", 400, "ValidationError", "q: at most 8 words"},
      {"/api/get-cached?artist_name=a", "GET", 400, "ValidationError", "track_name: is required"},
      {"/api/publish", "GET", 404, "NotFound", ""},
      {"/api/request-challenge", "GET", 404, "NotFound", ""},
      {"/", "GET", 404, "NotFound", ""},
      {"/api/publish", "POST", 405, "MethodNotAllowed", "Only GET and HEAD are offered, and OPTIONS for /api/"},
      {get_pod, "PUT", 405, "MethodNotAllowed", ""},
      {get_pod, "DELETE", 405, "MethodNotAllowed", ""},
      {"/", "OPTIONS", 405, "MethodNotAllowed", ""},
      {get_pod, "BREW", 405, "MethodNotAllowed", ""},
  };
  for (const char* duration : {"abc", "-1", "1e3", "inf", "nan", "0x10", "86401", "1.", ".5", "", "1%20"}) {
    const http_answer answer = get(get_pod + "&duration=" + duration);
    EXPECT_EQ(answer.status, 400) << duration;
    EXPECT_EQ(json::parse(answer.body),
              error_of(400, "ValidationError", "duration: must be a number of seconds from 0 to 86400"))
        << duration;
  }
  for (const error_case& one : cases) {
    const http_answer answer = get(one.target, one.method);
    EXPECT_EQ(answer.status, one.code) << one.method << " " << one.target << ": " << answer.body;
    const json body = json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << one.target << ": " << answer.body;
    EXPECT_EQ(body["code"], one.code) << one.target;
    EXPECT_EQ(body["statusCode"], one.code) << one.target;
    // Every answer, errors included, may be read by a page in a browser.
    EXPECT_EQ(answer.header("access-control-allow-origin"), "*") << one.target;
    EXPECT_EQ(body["name"], one.name) << one.target;
    if (!one.message.empty()) {
      EXPECT_EQ(body["message"], one.message) << one.target;
    }
    if (one.code == 405) {
      EXPECT_EQ(answer.header("allow"), "GET, HEAD, OPTIONS") << one.target;
    }
  }
  // The server goes on serving after all of them.
  EXPECT_EQ(get(get_pod).status, 200);
}

TEST_F(serve_api, ABrowsersPreflightIsAnsweredForEveryApiPath) {
  for (const std::string target : {"/api/get", "/api/search?q=x", "/api/get/12345", "/api/anything"}) {
    const http_answer answer = get(target, "OPTIONS");
    EXPECT_EQ(answer.status, 204) << target;
    EXPECT_EQ(answer.header("access-control-allow-origin"), "*") << target;
    EXPECT_EQ(answer.header("access-control-allow-methods"), "GET, HEAD, OPTIONS") << target;
    for (const char* header : {"Content-Type", "X-User-Agent", "Lrclib-Client"}) {
      EXPECT_NE(answer.header("access-control-allow-headers").find(header), std::string::npos) << header;
    }
    EXPECT_FALSE(answer.header("access-control-max-age").empty()) << target;
  }
}

TEST_F(serve_api, HeadGivesTheHeadersOfGetWithoutTheBody) {
  const std::string target = get_query(expected::kArtist, expected::kTitle);
  const http_answer head = get(target, "HEAD");
  const http_answer full = get(target);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.header("content-length"), std::to_string(full.body.size()));
}

TEST_F(serve_api, SearchGivesARecordPerSongThatFits) {
  const std::string by_fields =
      "/api/search?artist_name=" + query_encoded(expected::kArtist) + "&track_name=" + query_encoded("Pod lípou");
  const std::string by_words = "/api/search?q=" + query_encoded(std::string(expected::kArtist) + " Pod lípou");
  for (const std::string& target : {by_fields, by_words}) {
    const http_answer answer = get(target);
    ASSERT_EQ(answer.status, 200) << target << ": " << answer.body;
    const json records = json::parse(answer.body);
    ASSERT_TRUE(records.is_array());
    std::vector<std::string> titles;
    for (const json& record : records) titles.push_back(record["trackName"].get<std::string>() + " / " +
                                                         record["albumName"].get<std::string>());
    // The text and karaoke results of one row make one record; the carol without a title is
    // no record for "Pod lípou".
    EXPECT_EQ(titles, (std::vector<std::string>{"Pod lípou / Řeka v nás", "Pod lípou (live) / Noční vlak",
                                                "Pod lípou / První nahrávky"}))
        << target;
    EXPECT_EQ(without_id(records[0]), pod_lipou_record(0)) << target;
  }
  // Title first, artist last; and the artist's name alone lists the artist's songs.
  const http_answer reversed = get("/api/search?q=" + query_encoded("Rezavý klíč Červený Řetěz"));
  ASSERT_EQ(reversed.status, 200) << reversed.body;
  EXPECT_EQ(json::parse(reversed.body).size(), 1u) << reversed.body;
  const http_answer artist_only = get("/api/search?q=" + query_encoded("Kvarteto Žabák"));
  EXPECT_EQ(json::parse(artist_only.body).size(), 2u) << artist_only.body;
  const http_answer in_album = get("/api/search?q=" + query_encoded(expected::kArtist) + "&album_name=" +
                                   query_encoded("noční VLAK"));
  for (const json& record : json::parse(in_album.body)) EXPECT_EQ(record["albumName"], "Noční vlak");
  // A title with no artist names nothing that the site can search: an empty list.
  const http_answer title_only = get("/api/search?track_name=" + query_encoded("Pod lípou"));
  EXPECT_EQ(title_only.status, 200);
  EXPECT_EQ(title_only.body, "[]");
}

