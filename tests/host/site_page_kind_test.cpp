// Which of the site's pages an address names, whether a page reads as that kind, and when what
// a server sent is a fault of the site: the lookup layer's word, shared by every command.
#include "host/site_page_kind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using host::site_page_kind;

constexpr char kSite[] = "https://www.melodara.com";

}  // namespace

TEST(site_page_kind, TheKindComesFromThePath) {
  const struct {
    std::string address;
    site_page_kind kind;
  } cases[] = {
      {std::string(kSite) + "/search?q=Milena", site_page_kind::search},
      {"http://127.0.0.1:8080/search?q=x", site_page_kind::search},
      {std::string(kSite) + "/interpreti/milena-reznickova", site_page_kind::artist},
      {std::string(kSite) + "/texty-pisni/milena-reznickova-pod-lipou", site_page_kind::lyric},
      {std::string(kSite) + "/karaoke/milena-reznickova-pod-lipou", site_page_kind::karaoke},
      {std::string(kSite) + "/", site_page_kind::other},
      {std::string(kSite) + "/searching", site_page_kind::other},
      {std::string(kSite), site_page_kind::other},
      {"/interpreti/x", site_page_kind::artist},
  };
  for (const auto& one : cases) EXPECT_EQ(host::kind_of_address(one.address), one.kind) << one.address;
}

TEST(site_page_kind, APageReadsAsItsKindByItsBodysClass) {
  const struct {
    site_page_kind kind;
    std::string page;
    bool reads;
  } cases[] = {
      {site_page_kind::search, "<html><body class=\"search\"><ul class='artist'></ul></body></html>", true},
      {site_page_kind::search, "<body class='wide search dark'>", true},
      {site_page_kind::search, "<body\nclass=\"search\">", true},
      {site_page_kind::search, "<body class=\"searches\">", false},
      {site_page_kind::search, "<body class=\"artist\">", false},
      {site_page_kind::artist, "<html><body><h1>Údržba</h1></body></html>", false},
      {site_page_kind::artist, "<bodyguard class=\"artist\"><body class=\"x\">", false},
      {site_page_kind::lyric, "<body class=\"lyric\">", true},
      {site_page_kind::karaoke, "<body class=\"karaoke\"", true},
      {site_page_kind::karaoke, "", false},
      {site_page_kind::other, "", true},
  };
  for (const auto& one : cases) EXPECT_EQ(host::reads_as(one.kind, one.page), one.reads) << one.page;
}

TEST(site_page_kind, AFaultNamesThePageAndTheStatus) {
  const std::string search = std::string(kSite) + "/search?q=Nikdo";
  const std::string artist = std::string(kSite) + "/interpreti/nikdo";
  const std::string lyric = std::string(kSite) + "/texty-pisni/nikdo-nic";
  EXPECT_EQ(host::site_page_fault(search, std::nullopt),
            search + ": the site has no search page here (HTTP 404), though it answers every search");
  EXPECT_EQ(host::site_page_fault(artist, std::nullopt),
            artist + ": the site has no artist page here (HTTP 404), though its search lists it");
  // A lyric that is gone is only not found.
  EXPECT_EQ(host::site_page_fault(lyric, std::nullopt), std::nullopt);
  EXPECT_EQ(host::site_page_fault(search, std::string("<body><h1>Údržba</h1>")),
            search + ": the page is not laid out as the site's search pages are (HTTP 2xx)");
  EXPECT_EQ(host::site_page_fault(search, std::string("<body class=\"search\">")), std::nullopt);
  EXPECT_EQ(host::site_page_fault(std::string(kSite) + "/other", std::string("anything")), std::nullopt);
}
