// Which of the listed results `get --pick N` loads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/panel_objects.h"
#include "lookup/wanted_kind.h"

namespace lookup {

// "karaoke" for a synced item, "text" otherwise: the word that tables and JSON use.
[[nodiscard]] const char* kind_name(const host::result_item& item);

// The kind of `item`: karaoke or text.
[[nodiscard]] wanted_kind kind_of(const host::result_item& item);

// The kind that `wanted` comes down to for these results: karaoke_if_any becomes karaoke
// when at least one result is karaoke, text otherwise; the others stay as they are.
[[nodiscard]] wanted_kind settled_kind(const std::vector<host::result_item*>& listed, wanted_kind wanted);

struct chosen_result {
  host::result_item* item;
  std::size_t number;  // 1-based, in the listed results
};

// The `pick`-th (1-based) result of kind `kind` (karaoke or text), in the listed order;
// nothing when there are fewer.
[[nodiscard]] std::optional<chosen_result> pick_result(const std::vector<host::result_item*>& listed,
                                                       wanted_kind kind, std::size_t pick);

// How many results are of kind `kind` (karaoke or text).
[[nodiscard]] std::size_t count_of_kind(const std::vector<host::result_item*>& listed, wanted_kind kind);

}  // namespace lookup
