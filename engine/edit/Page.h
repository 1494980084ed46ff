// The editor's parts of the page `lumaro-ps3 edit` serves: a toolbar, the panel beside a window
// and the script that talks to the server. The script only shows what the server answers: every
// rule about a text (check's findings, the code page, saving) is applied there.
#pragma once

#include <string>
#include <string_view>

namespace Engine::EditPage {

// The markup that ends the preview page's body, with `dataJson` (the file's texts, its revision;
// already made safe inside a script element) embedded as the editor's data.
std::string EditorParts(std::string_view dataJson);

}  // namespace Engine::EditPage
