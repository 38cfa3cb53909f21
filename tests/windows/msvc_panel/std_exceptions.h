// The standard exception classes as the player's compiler lays them out: a table pointer, then
// the text and whether the object frees it. Copies and destruction go through the C++ run-time
// (vcruntime140.dll), as MSVC's own <exception> does, so a copied text lives on that run-time's
// heap. Only what the panel names.
#pragma once

#include "system.h"

struct __std_exception_data {
  const char* _What;
  bool _DoFree;
};

extern "C" {
__declspec(dllimport) void __cdecl __std_exception_copy(const __std_exception_data* from, __std_exception_data* to);
__declspec(dllimport) void __cdecl __std_exception_destroy(__std_exception_data* data);
}

namespace std {

class exception {
 public:
  exception() noexcept : data_{} {}
  explicit exception(const char* message) noexcept : data_{} {
    const __std_exception_data given{message, true};
    __std_exception_copy(&given, &data_);
  }
  exception(const exception& other) noexcept : data_{} { __std_exception_copy(&other.data_, &data_); }
  exception& operator=(const exception& other) noexcept {
    if (this == &other) return *this;
    __std_exception_destroy(&data_);
    __std_exception_copy(&other.data_, &data_);
    return *this;
  }
  virtual ~exception() noexcept { __std_exception_destroy(&data_); }
  virtual const char* what() const { return data_._What != nullptr ? data_._What : "Unknown exception"; }

 private:
  __std_exception_data data_;
};
static_assert(sizeof(exception) == 12, "MSVC's std::exception: table, text, free flag");

class bad_alloc : public exception {
 public:
  bad_alloc() noexcept : exception("bad allocation") {}
};

class logic_error : public exception {
 public:
  explicit logic_error(const char* message) noexcept : exception(message) {}
};

class out_of_range : public logic_error {
 public:
  explicit out_of_range(const char* message) noexcept : logic_error(message) {}
};

}  // namespace std
