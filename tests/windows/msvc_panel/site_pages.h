// The small site that the panel's host serves, invented for these checks: one artist with one
// album of two songs, the first with a text and a karaoke page, and an artist whose page lacks
// the column that the scan needs.
#pragma once

#include "panel_objects.h"

namespace panel {

#define PANEL_SITE MELODARA_SITE_BASE_URL

inline constexpr site_host::page kSitePages[] = {
    {PANEL_SITE "/search?q=V%C4%9Bra+Mal%C3%A1",
     "<html><body><div id=\"left_column\"><ul class='artist'>\n"
     "<li><a href=\"/interpreti/vera-mala\">Věra Malá</a></li>\n"
     "</ul></div></body></html>"},
    {PANEL_SITE "/interpreti/vera-mala",
     "<html><body><div id=\"left_column\">"
     "<div class=\"album_cover_box\"><strong>Zimní sad</strong></div>"
     "<table><tr><td><a href=\"/texty-pisni/vera-mala-snih\">Sníh</a></td>"
     "<td><a href=\"/karaoke/vera-mala-snih\">karaoke</a></td></tr>"
     "<tr><td><a href=\"/texty-pisni/vera-mala-vitr\">Vítr</a></td></tr></table>"
     "</div><div id=\"right_column\"></div></body></html>"},
    {PANEL_SITE "/texty-pisni/vera-mala-snih",
     "<html><body><p class=\"text\">Padá sníh<br />\nna tichý sad.</p>"
     "<div class=\"authors\">Text: <b>Věra Malá</b></div></body></html>"},
    {PANEL_SITE "/karaoke/vera-mala-snih",
     "<html><body><script>var syltG = new Array(new Array(\"00:01.00\", \"Padá sníh\"), "
     "new Array(\"00:04.50\", \"na tichý sad\"));</script>"
     "<p class=\"karaoke_author\">Karaoke: sněženka</p></body></html>"},
    {PANEL_SITE "/search?q=Broken", "<ul class='artist'><li><a href=\"/interpreti/broken\">Broken</a></li></ul>"},
    {PANEL_SITE "/interpreti/broken", "<html><body>a page without its left column</body></html>"},
};

inline constexpr const char kArtist[] = "Věra Malá";
inline constexpr const char kAlbum[] = "Zimní sad";
inline constexpr const char kTitle[] = "Sníh";
inline constexpr const char kTextAddress[] = PANEL_SITE "/texty-pisni/vera-mala-snih";
inline constexpr const char kKaraokeAddress[] = PANEL_SITE "/karaoke/vera-mala-snih";
inline constexpr const char kTextLyric[] =
    "Padá sníh\nna tichý sad.\r\n---\r\nText: Věra Malá";
inline constexpr const char kKaraokeLyric[] =
    "[00:01.00]Padá sníh\r\n[00:04.50]na tichý sad\r\n\r\n---\r\nKaraoke: sněženka";

}  // namespace panel
