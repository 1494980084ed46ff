// lumaro-ps3's one output policy: every command writes through here. "-" is standard output, an
// existing file is replaced only with --force (or when it is the file the command exists to
// update), never is an output one of the command's own inputs, and a file is written by the safe
// save. Warnings that do not stop a command go to standard error through here too.
#pragma once

#include "engine/codepage/CodePage.h"
#include "engine/support/Input.h"

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Cli {

using Engine::Input::TInput;

// Refuses (EToolError exit 2) an output `outPath` that is the file one of `inputs` was read from
// (same device and inode, whatever the names).
void RefuseOwnInput(const std::string& outPath, std::span<const TInput* const> inputs);

// Before anything is written to `outPath` (nothing to check when it is none or "-", standard
// output): refuses (EToolError exit 2) an output that is the file one of `inputs` was read from
// (same device and inode, whatever the names), and an existing file unless `force` or it is
// `updated`, the input the command exists to update (`what` names the file in the message, e.g.
// "template", or is empty; `hint`, when given, ends in "; " and comes before the mention of --force).
void CheckOutput(const std::optional<std::string>& outPath, std::span<const TInput* const> inputs, bool force,
                 std::string_view what, std::string_view hint = {}, const TInput* updated = nullptr);

// `bytes` to standard output (no `outPath`, or "-"), or into `outPath` by Fileio::WriteWholeFile,
// through Saving. More than MaxInputBytes, which no command would read back, is refused
// (EToolError exit 1) before anything is written; a failed save is EToolError exit 1 with the
// save's own message.
void WriteOutput(const std::optional<std::string>& outPath, std::string_view bytes);

// Reports go to standard output unless the result itself does: then to standard error.
std::ostream& Messages(const std::optional<std::string>& outPath);

// "lumaro-ps3: warning: MESSAGE" on standard error (after what standard output holds so far).
void Warn(const std::string& message);

// Engine::Readable::EightBitWarnings of the file, each through Warn.
void WarnEightBit(const std::string& path, std::string_view content, const Engine::CodePage::TCodePage& cp);

}  // namespace Cli
