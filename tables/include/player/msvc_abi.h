// Whether the compiler calls and raises otherwise than the player's. The player, the lyrics panel
// and shared.dll are built by 32-bit MSVC. MinGW's i686 GCC, which builds the DLL here, differs
// from it in two ways that the tables meet: a member function that returns a struct takes the
// result's address before `this` instead of after it, and its C++ exceptions unwind by DWARF
// tables that MSVC code neither sees nor runs. Where this is 1 a table
// spells out the MSVC form where it matters (panel/lyric_source_base.h) and the component's
// boundary layer (platform/boundary.h) bridges the exceptions; everywhere else the player's ABI
// is the compiler's own and neither does anything.
#pragma once

#if defined(_WIN32) && defined(__i386__) && !defined(_MSC_VER)
#define MELODARA_BRIDGES_MSVC_ABI 1
#else
#define MELODARA_BRIDGES_MSVC_ABI 0
#endif
