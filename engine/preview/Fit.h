// `lumaro-ps3 check --fit`: translations that look too wide for a control that shows them, by a
// simple estimate of each character's width at the host's standard font. The preview page, which
// the browser lays out with a real font, is the judge; this is the quick look from a terminal.
#pragma once

#include "engine/check/Check.h"
#include "engine/codepage/CodePage.h"

#include <string_view>
#include <vector>

namespace Engine::Fit {

// The estimated width of `utf8`, as shown (accelerator marks dropped), in pixels.
int EstimatedWidth(std::string_view utf8);

// One finding (kind "too-wide") per translated text of `content` whose estimate exceeds the room
// of the narrowest fixed-size control showing it (no wider than its window's client area), with
// the text's line and key.
std::vector<Engine::Check::TFinding> TooWide(std::string_view content, const Engine::CodePage::TCodePage& codePage);

}  // namespace Engine::Fit
