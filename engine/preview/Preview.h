// `lumaro-ps3 preview`: one self-contained HTML page showing every text of a translation file in
// the printing library's windows, at the host's sizes. The browser that opens it measures, with the
// page's font, which texts are wider than their controls, and counts them.
#pragma once

#include "engine/check/Check.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "System.h"

namespace Engine::Preview {

// The page for the file `report` describes. `shown[i]` and `english[i]` (UTF-8) belong to the
// catalogue entry at position i + 1: the text the library shows once the file's texts are
// connected, and the library's own. Everything taken from the file is escaped, in markup and in
// the embedded JSON alike. `extra`, the page's own markup, ends its body (the editor's parts).
std::string PreviewPage(const Engine::Check::TCheckReport& report, std::span<const std::string> shown,
                        std::span<const std::string> english, std::string_view extra = {});

// The page of `content`, the bytes of the translation file `path`, read in `cp`, with `extra` at
// the end of its body; `defaults` are the texts of a new component (Readable::DefaultTexts(), taken
// before any component connected). `report` receives check's report of the content.
std::string PreviewPageOf(const std::string& path, std::string_view content, const Engine::CodePage::TCodePage& cp,
                          const std::vector<System::AnsiString>& defaults, Engine::Check::TCheckReport& report,
                          std::string_view extra = {});

// `utf8` as HTML text or attribute value: & < > " ' as character references.
std::string EscapeHtml(std::string_view utf8);

// JSON text made safe inside a <script> element: '<', '>' and '&' as \u escapes, which JSON
// reads back as the same characters.
std::string EscapeScriptJson(std::string_view json);

}  // namespace Engine::Preview
