// The checks of the command line's values: CLI11's validators, reported in the tool's words,
// "expected WHAT, got TEXT". Each is made where an option takes it: validators built at static
// initialisation would copy CLI11's own before they exist.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace cli {

// `check` failing says "expected `what`, got TEXT".
[[nodiscard]] CLI::Validator expecting(const std::string& what, const CLI::Validator& check);

// A number of seconds above 0 and at most `most` ("10", "0.5").
[[nodiscard]] CLI::Validator seconds_up_to(double most);

// A number from `least` to `most`, fractions allowed ("7", "0.5"), named `what` in the message:
// "expected days from 0 to 36500".
[[nodiscard]] CLI::Validator number_from(double least, double most, const std::string& what);

// A whole number from 1 to `most`, named `what` in the message: "expected a result number from
// 1 to 100000000".
[[nodiscard]] CLI::Validator counting_number(unsigned long long most, const std::string& what);

// Text that may not be empty, such as a file name: "expected `what`, got nothing".
[[nodiscard]] CLI::Validator not_empty(const std::string& what);

}  // namespace cli
