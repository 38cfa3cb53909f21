// Whether the component's compiler calls and raises otherwise than the player's. The player, the
// lyrics panel and shared.dll are built by 32-bit MSVC. MinGW's i686 GCC, which builds the DLL
// here, differs from it in two ways that the component's tables meet: a member function that
// returns a struct takes the result's address before `this` instead of after it, and its C++
// exceptions unwind by DWARF tables that MSVC code neither sees nor runs. Where this is 1 the
// boundary layer (platform/boundary.h) bridges both; everywhere else the player's ABI is the
// compiler's own and the layer does nothing.
#pragma once

#if defined(_WIN32) && defined(__i386__) && !defined(_MSC_VER)
#define MELODARA_BRIDGES_MSVC_ABI 1
#else
#define MELODARA_BRIDGES_MSVC_ABI 0
#endif
