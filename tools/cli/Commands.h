// The commands of lumaro-ps3. Each writes its results to standard output and returns the exit
// status; failures leave as exceptions (Engine::Errors::EToolError with its status, or the platform's
// own), which main turns into one line on standard error.
#pragma once

#include "Options.h"
#include "engine/check/Check.h"
#include "engine/codepage/CodePage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System.h"

namespace Engine::CodePage {
class TCodePage;
}

namespace Dxpsdialogs {
struct TDialogView;
}

namespace Commands {

// The bytes of the input at `path`, read once by Engine::Input::ReadInput.
std::string ReadInput(const std::string& path);

// A complete translation file: SaveToString of a new component, to standard output byte for
// byte, or into `outPath` (replaced atomically; an existing file only with `force`, else
// EToolError exit 2).
int Template(const std::optional<std::string>& outPath, bool force);

// Statistics and findings (see Engine::Check) as text or JSON, or with `quiet` only the findings; 0
// without findings, else 1. A file that cannot be read or is no text file: EToolError exit 2.
// With `fit`, also the texts Engine::Fit estimates too wide for their controls.
int Check(const std::string& path, bool json, bool quiet, const std::string& codePage, bool fit = false);

// The component's load and save over the bytes of `path`, read once: every missing key added
// with the library's text, every other line kept; then a one-line summary of the keys added.
// Into `path` itself (a regular file only), or into `outPath` ("-": standard output, the summary
// then on standard error; an existing file only with `force`, never `path` itself); `dryRun`
// writes nothing. Refuses (EToolError exit 1, nothing written) a UTF-16 file or one with a
// byte-order mark, whose section the component would not find; warns when its texts look like
// UTF-8 in `codePage`. A file that cannot be read: EToolError exit 2.
int Update(const std::string& path, const std::optional<std::string>& outPath, bool dryRun, bool force,
           const std::string& codePage);

// The library's windows before and after a component loaded from `path` connects, converted from
// `codePage` to UTF-8: the window `dialog`, the windows showing the texts of `area` (see
// Engine::Areas), every window with `all`, else the print, page setup and zoom dialogs. An unknown
// area: EToolError exit 2. A file of which the component would read no text:
// EToolError exit 1, nothing shown.
int Apply(const std::string& path, const Dxpsdialogs::TDialogView* dialog, const std::string& codePage,
          const std::optional<std::string>& area = std::nullopt, bool all = false);

// The preview page (see Engine::Preview) of the translation file `path`, read in `codePage`, to `outPath`
// (replaced atomically; an existing file only with `force`, never `path` itself) or standard
// output. A file the component would read nothing of: EToolError exit 1.
int Preview(const std::string& path, const std::optional<std::string>& outPath, bool force,
            const std::string& codePage);

// Re-encodes `in` from one code page to another (a leading byte-order mark is dropped), to
// `outPath` (replaced atomically; an existing file only with `force`, never `in` itself) or
// standard output, only after the whole conversion succeeded. An invalid input sequence:
// EToolError exit 1 giving line, column and key; characters the target lacks: each listed so on
// standard error, then EToolError exit 1; nothing written.
int Convert(const std::string& from, const std::string& to, const std::string& in,
            const std::optional<std::string>& outPath, bool force);

// Every TLumaroPrintSys3 of a stored form: whether it connects and the texts it holds that differ
// from the defaults. 1 when the form holds none.
int FormShow(const std::string& path, const std::string& codePage);

// A form holding a connected TLumaroPrintSys3 with the texts of the translation file `iniPath`,
// to `outPath` (replaced atomically; an existing file only with `force`, never `iniPath` itself)
// or standard output. Refuses, and warns, as Update does.
int FormFromIni(const std::string& iniPath, const std::optional<std::string>& outPath, bool force,
                const std::string& codePage);

// Position, property, resource identifier, INI key and area of every catalogue entry.
int Catalogue(bool tsv);

// The entries of the command table: each adds its command with its options and --help text.
Cli::TCommand TemplateCommand(CLI::App& app);
Cli::TCommand CheckCommand(CLI::App& app);
Cli::TCommand UpdateCommand(CLI::App& app);
Cli::TCommand ApplyCommand(CLI::App& app);
Cli::TCommand PreviewCommand(CLI::App& app);
Cli::TCommand ConvertCommand(CLI::App& app);
Cli::TCommand FormCommand(CLI::App& app);
Cli::TCommand CatalogueCommand(CLI::App& app);

}  // namespace Commands
