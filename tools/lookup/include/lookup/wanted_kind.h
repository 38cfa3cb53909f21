// Which kind of result a lookup chooses from.
#pragma once

namespace lookup {

enum class wanted_kind { karaoke_if_any, karaoke, text };

}  // namespace lookup
