// The root of every service class that crosses the boundary to the player or the panel.
//
// Every operation of the tables says in one line, in brackets, where it may be called:
//   [load]         on the thread that loads the module, while it does so, before the module's
//                  services are handed to anyone; never at the same time as another call.
//   [main-thread]  on the player's main thread, where the player's calls follow one another.
//   [thread-safe]  on any thread, also at the same time as any other operation.
//   [any-thread & !X]  on any thread, but never while X runs on the same object.
//   [caller's thread]  only inside the call that handed the object over, on its thread.
// and then who owns what: an argument is borrowed for the call unless the line says that it
// carries a reference (a service pointer passed by value, which the callee releases) or that
// it is copied; what an operation hands back is the caller's to release where it says so.
#pragma once

#include <cstdint>

#include "player/guid.h"

template <typename T>
class service_ptr_t;

// Table slots 0 to 2 of every service class; a derived class's operations follow them.
class service_base {
 public:
  // [thread-safe] Drops the caller's reference; returns the new count. At 0 the object is gone.
  virtual std::int32_t release() = 0;
  // [thread-safe] Takes one reference for the caller, who releases it; returns the new count.
  virtual std::int32_t add_ref() = 0;
  // [thread-safe] When `guid` is this object's class GUID: counts a reference for the caller,
  // releases what `out` held, stores this object in `out` and returns true. Otherwise returns
  // false and leaves `out` alone. `out` is the caller's one-word holder, borrowed.
  virtual bool query(service_ptr_t<service_base>& out, const GUID& guid) = 0;

 protected:
  ~service_base() = default;
};
