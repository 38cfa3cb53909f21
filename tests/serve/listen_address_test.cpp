// --listen: what is wrong with an address is said in the message, not left to the socket call.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "serve/serve_command.h"

TEST(listen_address, AProblemIsNamedAndAGoodAddressHasNone) {
  struct listen_case {
    std::string text;
    std::optional<std::string> problem;
  };
  const std::vector<listen_case> cases = {
      {"127.0.0.1:0", std::nullopt},
      {"[::1]:8080", std::nullopt},
      {" 127.0.0.1:0",
       "' 127.0.0.1:0' has a blank or a control character in it; expected ADDRESS:PORT alone, such as 127.0.0.1:8080"},
      {"127.0.0.1:8080\t",
       "'127.0.0.1:8080\t' has a blank or a control character in it; expected ADDRESS:PORT alone, such as "
       "127.0.0.1:8080"},
      {"127.0.0.1", "expected ADDRESS:PORT, such as 127.0.0.1:8080 or [::1]:8080, got '127.0.0.1'"},
      {"localhost:8080", "localhost in 'localhost:8080' is not an IPv4 or IPv6 address (names are not looked up)"},
      {"[fe80::zz]:1", "fe80::zz in '[fe80::zz]:1' is not an IPv4 or IPv6 address (names are not looked up)"},
  };
  for (const listen_case& given : cases) EXPECT_EQ(serve::listen_address_problem(given.text), given.problem) << given.text;
}
