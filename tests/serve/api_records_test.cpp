// LRCLIB's records made from the component's results: the lyric fields, the id, and which
// results make one record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/tool/expected_lyrics.h"
#include "output/lyric_file.h"
#include "serve/api_records.h"

namespace {

struct result {
  bool karaoke;
  const char* album;
  const char* title;
  const char* address;
};

std::unique_ptr<host::result_list> list_of(const std::vector<result>& results) {
  auto list = std::make_unique<host::result_list>();
  for (const result& one : results) {
    auto* item = static_cast<host::result_item*>(list->NewItem());
    item->synced = one.karaoke ? 1 : 0;
    item->artist = "Milena Řezníčková";
    item->album = one.album;
    item->title = one.title;
    item->second_source = one.address;
  }
  return list;
}

std::vector<std::string> addresses_of(const std::vector<serve::record_sources>& records) {
  std::vector<std::string> addresses;
  for (const auto& record : records) addresses.push_back(record.text_address + "|" + record.karaoke_address);
  return addresses;
}

}  // namespace

TEST(api_records, LyricsLoseTheirCreditsAndEndTheirLinesInLf) {
  EXPECT_EQ(serve::plain_lyrics(std::string(expected::kText)),
            "Pod lípou jsme stáli spolu,\nvítr nesl listí dolů.\nŘekls mi, že zůstaneš,\na pak jsi šel přes pláň.\n\n"
            "Pod lípou, pod lípou,\nčekám tu s nadějí tichou.\n");
  EXPECT_EQ(serve::synced_lyrics(std::string(expected::kCarolKaraoke)),
            "[00:08.00]Padá sníh na Čechy,\n[00:11.50]svíčka hoří u střechy.\n[00:15.20]Koledu ti zpívám,\n"
            "[00:18.90]na hvězdy se dívám.\n[00:22.60]Šťastné a veselé!\n");
  // Only the last separator starts the credits; a lone CR is a line end as well.
  EXPECT_EQ(output::plain_lyric_text("a\r\n---\r\nb\rc\r\n---\r\nWords: X"), "a\n---\nb\nc");
  EXPECT_EQ(output::plain_lyric_text("no credits\r\n"), "no credits\n");
}

TEST(api_records, LyricsWithoutContentAreNull) {
  EXPECT_EQ(serve::plain_lyrics(std::nullopt), std::nullopt);
  EXPECT_EQ(serve::plain_lyrics(std::string(" \n\r\n---\r\nText: X")), std::nullopt);
  EXPECT_EQ(serve::plain_lyrics(std::string("\r\n---\r\n")), std::nullopt);
  // A karaoke page without its script gives ", " as the component's body: no timed line.
  EXPECT_EQ(serve::synced_lyrics(std::string(", \r\n---\r\nKaraoke: Y")), std::nullopt);
  // Only timed lines: a line without a time is no lyric line of LRC.
  EXPECT_EQ(serve::synced_lyrics(std::string("x\r\n[00:01.00]a\r\n")), "[00:01.00]a\n");
}

TEST(api_records, ARowsTextAndKaraokeMakeOneRecordAndOtherSongsNone) {
  const auto list = list_of({{false, "Řeka v nás", "Pod lípou", "t1"},
                             {true, "Řeka v nás", "Pod lípou", "k1"},
                             {false, "Noční vlak", "Pod lípou (live)", "t2"},
                             {true, "Noční vlak", "", "k-carol"},
                             {false, "Řeka v nás", "Žlutý podzim", "t3"},
                             {true, "První nahrávky", "Pod lípou", "k2"},
                             {false, "Jiné", "Pod lípou", "t4"},
                             {true, "Jiné", "Pod lípou (live)", "k3"}});
  const lookup::track_tags track{"Milena Řezníčková", "Pod lípou", ""};
  EXPECT_EQ(addresses_of(serve::records_in(*list, track)),
            (std::vector<std::string>{"t1|k1", "t2|", "|k2", "t4|", "|k3"}));
  // An empty title asks for every song that has a title.
  EXPECT_EQ(addresses_of(serve::records_in(*list, {"Milena Řezníčková", "", ""})),
            (std::vector<std::string>{"t1|k1", "t2|", "t3|", "|k2", "t4|", "|k3"}));
}
