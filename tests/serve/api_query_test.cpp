// Reading a request's target: strict percent-decoding, UTF-8 and control characters refused,
// parameters given twice refused, and the durations that a client may give.
#include <gtest/gtest.h>

#include "serve/api_error.h"
#include "serve/api_query.h"

using serve::api_error;
using serve::parse_target;

TEST(api_query, TargetsAreDecodedIntoPathAndParameters) {
  const serve::api_target parsed = parse_target("/api/get?track_name=Pod+l%C3%ADpou&artist_name=a%2Bb&&x&y=");
  EXPECT_EQ(parsed.path, "/api/get");
  EXPECT_EQ(parsed.params, (std::map<std::string, std::string>{
                               {"track_name", "Pod lípou"}, {"artist_name", "a+b"}, {"x", ""}, {"y", ""}}));
  EXPECT_EQ(parse_target("/api/search").params.size(), 0u);
  // A "+" in the path is a plus.
  EXPECT_EQ(parse_target("/a+b").path, "/a+b");
}

TEST(api_query, MalformedTargetsAreRefusedWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"/api/get?track_name=%", "track_name: bad percent-encoding (a % must be followed by two hex digits)"},
      {"/api/get?track_name=%4", "track_name: bad percent-encoding (a % must be followed by two hex digits)"},
      {"/api/get?track_name=%G1", "track_name: bad percent-encoding (a % must be followed by two hex digits)"},
      {"/api/get?%zz=1", "parameter name: bad percent-encoding (a % must be followed by two hex digits)"},
      {"/api/get?a=%FF", "a: not UTF-8"},
      {"/api/get?a=%C0%AF", "a: not UTF-8"},              // overlong "/"
      {"/api/get?a=%E2%82", "a: not UTF-8"},              // cut short
      {"/api/get?a=%ED%B0%80", "a: not UTF-8"},           // a surrogate
      {"/api/get?a=%F4%90%80%80", "a: not UTF-8"},        // above U+10FFFF
      {"/api/get?a=x%0Ay", "a: holds a control character"},
      {"/api/get?a=%7F", "a: holds a control character"},
      {"/api%00/get", "path: holds a control character"},
      {"/api/%2e%2e/x", "path: holds a \"..\" segment"},
      {"/..", "path: holds a \"..\" segment"},
      {"/api/get#x", "target: holds a fragment (#)"},
      {"/api/get?a=1&b=2&a=3", "a: given more than once"},
      {"/api/get?a=1&%61=2", "a: given more than once"},
  };
  for (const auto& [target, message] : cases) {
    try {
      (void)parse_target(target);
      ADD_FAILURE() << target << " was accepted";
    } catch (const api_error& error) {
      EXPECT_EQ(error.status(), 400) << target;
      EXPECT_EQ(error.name(), "ValidationError") << target;
      EXPECT_STREQ(error.what(), message) << target;
    }
  }
}

TEST(api_query, Utf8IsCheckedByTheStandardsRules) {
  EXPECT_TRUE(serve::is_utf8("Řezníčková 🎵 a"));
  EXPECT_TRUE(serve::is_utf8(""));
  EXPECT_TRUE(serve::is_utf8("\xF4\x8F\xBF\xBF"));  // U+10FFFF
  EXPECT_FALSE(serve::is_utf8("\x80"));
  EXPECT_FALSE(serve::is_utf8("\xC1\xBF"));          // overlong
  EXPECT_FALSE(serve::is_utf8("\xE0\x9F\xBF"));      // overlong
  EXPECT_FALSE(serve::is_utf8("\xF0\x8F\xBF\xBF"));  // overlong
  EXPECT_FALSE(serve::is_utf8("a\xC3"));
}

TEST(api_query, DurationsAreDecimalSecondsUpToADay) {
  const std::pair<const char*, double> accepted[] = {{"0", 0}, {"233", 233}, {"233.5", 233.5}, {"007", 7}, {"86400", 86400}};
  for (const auto& [text, seconds] : accepted) EXPECT_EQ(serve::parse_duration(text), seconds) << text;
  for (const char* refused : {"", "-1", "+1", "1e3", "inf", "nan", "0x10", " 1", "1 ", "1.", ".5", "1.2.3", "86400.1",
                              "99999999999999999999", "1,5"}) {
    EXPECT_EQ(serve::parse_duration(refused), std::nullopt) << refused;
  }
}
