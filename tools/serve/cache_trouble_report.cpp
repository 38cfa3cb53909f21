/*
 * Reports each distinct cache failure once, up to kMostCauses causes; the mutex guards only the
 * set, so the log write happens unlocked.
 */
#include "serve/cache_trouble_report.h"

namespace serve {

void cache_trouble_report::cache_failed(const std::string& cause) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (said_.size() >= kMostCauses || !said_.insert(cause).second) return;
  }
  log_.say("melodara: " + cause + "; lookups go on from the site without keeping what they fetch\n");
}

}  // namespace serve
