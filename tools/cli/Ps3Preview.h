// `lumaro-ps3 preview`: one self-contained HTML page showing every text of a translation file in
// the printing library's windows, at the host's sizes. The browser that opens it measures, with the
// page's font, which texts are wider than their controls, and counts them.
#pragma once

#include "Ps3Check.h"

#include <span>
#include <string>
#include <string_view>

namespace Ps3preview {

// The page for the file `report` describes. `shown[i]` and `english[i]` (UTF-8) belong to the
// catalogue entry at position i + 1: the text the library shows once the file's texts are
// connected, and the library's own. Everything taken from the file is escaped, in markup and in
// the embedded JSON alike. `extra`, the page's own markup, ends its body (the editor's parts).
std::string PreviewPage(const Ps3check::TCheckReport& report, std::span<const std::string> shown,
                        std::span<const std::string> english, std::string_view extra = {});

// `utf8` as HTML text or attribute value: & < > " ' as character references.
std::string EscapeHtml(std::string_view utf8);

// JSON text made safe inside a <script> element: '<', '>' and '&' as \u escapes, which JSON
// reads back as the same characters.
std::string EscapeScriptJson(std::string_view json);

}  // namespace Ps3preview
